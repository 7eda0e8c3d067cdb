#include <cstdio>

#include "command_steps.h"
#include "commands.h"
#include "lunar_binding.h"
#include "open_file.h"
#include "platform_files.h"
#include "work_buffer.h"

namespace {

// Reads the whole input file into WorkBuffer, in one request, and closes it again.
bool ReadInputFile(const char* path, uint32_t& input_size) {
    OpenFile file(OpenUnbuffered(path, "rb"));
    if (!file) {
        std::printf("Could not open file %s for reading.\n", path);
        return false;
    }
    uint64_t file_size = 0;
    if (!QueryOpenFileSize(file.get(), file_size)) {
        std::printf("Could not get the size of file %s.\n", path);
        return false;
    }
    if (file_size > WorkBufferSize) {
        std::puts("File to compress is too large...");
        return false;
    }
    input_size = static_cast<uint32_t>(file_size);
    if (std::fread(WorkBuffer, 1, input_size, file.get()) != input_size) {
        std::printf("Could not read file %s.\n", path);
        return false;
    }
    return true;
}

}  // namespace

int CompressFile(std::string input, std::string output, std::string address, std::string type1,
                 std::string type2) {
    CommandPaths paths;
    CommandParameters parameters;
    if (!CheckPaths(input, output, paths) || !ReadParameters(address, type1, type2, parameters)) {
        return 0;
    }

    // Offset 0 replaces the whole output file; any other offset writes the block into the
    // existing file there, leaving the rest of it as it was.
    const bool insert = parameters.offset != 0;
    std::printf("Source File        %s\nDestination File   %s (%s)\n\n", paths.input, paths.output,
                insert ? "insert" : "overwrite");

    uint32_t input_size = 0;
    if (!ReadInputFile(paths.input, input_size) || !LoadLibraryForCommand()) {
        return 0;
    }
    PrintLibraryReport(parameters, "Destination Offset %6X\n");

    const uint32_t compressed_size =
        LunarEntryPoints.LunarRecompress(WorkBuffer, WorkBuffer, input_size, WorkBufferSize,
                                         parameters.format1, parameters.format2);

    if (!ReleaseLibrary(compressed_size,
                        "\nEither recompression failed or the format isn't supported.")) {
        return 0;
    }

    PrintSizeReport(compressed_size, input_size);
    return WriteOutputFile(paths.output, insert ? "r+b" : "wb", insert ? parameters.offset : 0,
                           compressed_size);
}
