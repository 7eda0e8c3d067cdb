/*
 * Decompresses the block at the given offset of the input file into WorkBuffer through the Lunar
 * Compress library, then writes it as the whole output file. The steps run in a fixed order:
 * checks, library load, open, decompress, release, report, write. Any failure prints its reason
 * and returns 0; success returns what ReplaceOutputFile gives, 1.
 */
#include <cstdio>

#include "command_steps.h"
#include "commands.h"
#include "lunar_binding.h"
#include "work_buffer.h"

int DecompressFile(std::string input, std::string output, std::string address, std::string type1,
                   std::string type2) {
    CommandPaths paths;
    CommandParameters parameters;
    if (!CheckPaths(input, output, paths) || !ReadParameters(address, type1, type2, parameters)) {
        return 0;
    }

    std::printf("Source File        %s\nDestination File   %s\n\n", paths.input, paths.output);

    if (!LoadLibraryForCommand()) {
        return 0;
    }
    PrintLibraryReport(parameters, "Source Offset      %6X\n");

    if (LunarEntryPoints.LunarOpenFile(paths.input, 0) == 0) {
        std::printf("Could not open file %s for reading.\n", paths.input);
        // The library was loaded above, so this early exit must free it too.
        FreeLunarCompress();
        return 0;
    }

    // The library fills this in only on success; it is read only then.
    uint32_t end_position;
    const uint32_t decompressed_size =
        LunarEntryPoints.LunarDecompress(WorkBuffer, parameters.offset, WorkBufferSize,
                                         parameters.format1, parameters.format2, &end_position);

    if (!ReleaseLibrary(decompressed_size,
                        "\nEither decompression failed, the format isn't supported, or the "
                        "compressed structure has a size of 0.")) {
        return 0;
    }

    // The compressed size is how far the library read past the offset: offset 0x1000 with an end
    // of 0x1400 reports 0x400 bytes.
    PrintSizeReport(end_position - parameters.offset, decompressed_size);
    return ReplaceOutputFile(paths.output, decompressed_size);
}
