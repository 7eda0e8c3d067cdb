#include <cstdio>

#include "command_steps.h"
#include "commands.h"
#include "lunar_binding.h"
#include "open_file.h"
#include "platform_files.h"
#include "work_buffer.h"

namespace {

// Reads the whole input file into WorkBuffer, in one request, and closes it again. Only a
// regular file can be read whole this way: its size is known before the read. A pipe, a FIFO or
// a device reports 0 bytes (or any number) and would be compressed as an empty file.
bool ReadInputFile(const char* path, uint32_t& input_size) {
    OpenFile file(OpenUnbuffered(path, "rb"));
    if (!file) {
        std::printf("Could not open file %s for reading.\n", path);
        return false;
    }
    FileStatus status {};
    if (!QueryOpenFileStatus(file.get(), status)) {
        std::printf("Could not get the size of file %s.\n", path);
        return false;
    }
    if (status.kind == FileKind::Other) {
        std::printf("Could not read file %s whole: it is not a regular file.\n", path);
        return false;
    }
    if (status.size > WorkBufferSize) {
        std::puts("File to compress is too large...");
        return false;
    }
    if (status.size == 0) {
        // Some regular files (those under /proc) report 0 bytes and still yield data: try one.
        const std::size_t got = std::fread(WorkBuffer, 1, 1, file.get());
        if (got != 0) {
            std::printf("Could not read file %s whole: it reports 0 bytes but holds data.\n",
                        path);
            return false;
        }
        if (std::ferror(file.get())) {
            std::printf("Could not read file %s.\n", path);
            return false;
        }
    }
    input_size = static_cast<uint32_t>(status.size);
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
    return insert ? WriteIntoOutputFile(paths.output, parameters.offset, compressed_size)
                  : ReplaceOutputFile(paths.output, compressed_size);
}
