/*
 * Holds the steps both commands share: copying paths into fixed buffers, parsing the offset and
 * format selectors, loading and releasing the library, and printing the reports. WorkBuffer,
 * defined here, is the one buffer the library reads from and writes into. ReleaseLibrary unloads
 * the library before it judges the call's result, so the library is gone whether the result is
 * accepted or refused.
 */
#include "command_steps.h"

#include <cstdio>
#include <cstring>

#include "lunar_binding.h"
#include "number_reading.h"
#include "platform_files.h"
#include "work_buffer.h"

unsigned char WorkBuffer[WorkBufferSize];

namespace {

// A path is copied only whole: a cut path would name, and open or overwrite, another file.
bool CopyPath(const std::string& path, char (&buffer)[PathBufferSize], const char* which) {
    // A path of exactly PathBufferSize characters is refused as well, since it leaves no room for
    // the terminating zero; 511 characters fit.
    if (path.size() >= PathBufferSize) {
        std::printf("%s file name is longer than %u characters.\n", which,
                    static_cast<unsigned>(PathBufferSize - 1));
        return false;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

bool CheckPaths(const std::string& input, const std::string& output, CommandPaths& paths) {
    if (!CopyPath(input, paths.input, "Input") || !CopyPath(output, paths.output, "Output")) {
        return false;
    }
    // Two spellings of one file would have the tool overwrite its own source.
    if (std::strcmp(paths.input, paths.output) == 0 ||
        IsSameExistingFile(paths.input, paths.output)) {
        std::puts("File names are identical...bad idea!");
        return false;
    }
    return true;
}

bool ReadParameters(const std::string& address, const std::string& type1,
                    const std::string& type2, CommandParameters& parameters) {
    if (!ReadHexadecimalOffset(address, parameters.offset)) {
        std::printf("Invalid --address \"%s\": a hexadecimal number of at most 32 bits is expected.\n",
                    address.c_str());
        return false;
    }
    // Each entry binds its text, its option name and the field it fills, so one loop parses both
    // selectors and names the right option when one fails.
    const struct {
        const std::string& text;
        const char* option;
        int32_t& value;
    } selectors[] = {{type1, "--type1", parameters.format1}, {type2, "--type2", parameters.format2}};
    for (const auto& selector : selectors) {
        if (!ReadFormatSelector(selector.text, selector.value)) {
            std::printf("Invalid %s \"%s\": a 32-bit integer (decimal, 0x hexadecimal or 0 octal) is expected.\n",
                        selector.option, selector.text.c_str());
            return false;
        }
    }
    return true;
}

bool LoadLibraryForCommand() {
    if (!LoadLunarCompress()) {
        std::puts("Could not load Lunar Compress.dll...");
        return false;
    }
    return true;
}

void PrintLibraryReport(const CommandParameters& parameters, const char* offset_line_format) {
    const uint32_t version = LunarEntryPoints.LunarVersion();
    // The version is read as major times 100 plus minor: 100 prints " 1.00" and 1234 prints
    // "12.34".
    std::printf("DLL Version         %2i.%02i\n", static_cast<int>(version / 100),
                static_cast<int>(version % 100));
    std::printf("Data Format        %6i\n", parameters.format1);
    std::printf("Data Format 2      %6i\n", parameters.format2);
    std::printf(offset_line_format, parameters.offset);
}

bool ReleaseLibrary(uint32_t call_result, const char* failure_line) {
    // The file is closed while the library is still loaded, because closing it is a call into the
    // library.
    LunarEntryPoints.LunarCloseFile();
    FreeLunarCompress();

    if (call_result == 0) {
        std::puts(failure_line);
        return false;
    }
    // A result above WorkBufferSize claims more bytes than the buffer holds, and writing that many
    // would read past WorkBuffer.
    if (call_result > WorkBufferSize) {
        std::printf("\nThe library returned %u bytes, more than the %u it may write; nothing was written.\n",
                    static_cast<unsigned>(call_result), static_cast<unsigned>(WorkBufferSize));
        return false;
    }
    return true;
}

void PrintSizeReport(uint32_t compressed_size, uint32_t uncompressed_size) {
    std::printf("Compressed Size    %6X\nUncompressed Size  %6X\n",
                static_cast<unsigned>(compressed_size), static_cast<unsigned>(uncompressed_size));
}
