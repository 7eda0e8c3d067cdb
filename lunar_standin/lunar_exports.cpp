// The 26 exports of the stand-in Lunar Compress. Their list and the signatures of the five that
// the tool calls come from the binding's own table, so the two cannot disagree: a definition
// below that strays from its declaration does not compile.

#include <cstdint>
#include <optional>

#include "block_codec.h"
#include "block_file.h"
#include "lunar_calling_convention.h"
#include "test_controls.h"
#include "trace.h"

// LUNAR_STANDIN_EXPORT comes from the build: the attribute that puts a function in the
// library's export table on this platform.
#define LUNAR_CALLED_EXPORT(result, name, parameters) \
    extern "C" LUNAR_STANDIN_EXPORT result LUNAR_CALL name parameters;
// The exports the tool binds but never calls only have to be there.
#define LUNAR_UNCALLED_EXPORT(name) \
    extern "C" LUNAR_STANDIN_EXPORT uint32_t LUNAR_CALL name(void) { return 0; }
#include "lunar_exports.inc"

namespace {

// The one format the stand-in knows; every other pair of selectors is not supported.
bool IsStandInFormat(int32_t format1, int32_t format2) { return format1 == 1 && format2 == 0; }

}  // namespace

uint32_t LUNAR_CALL LunarVersion(void) {
    Trace("LunarVersion");
    return ReportedVersion();
}

uint32_t LUNAR_CALL LunarOpenFile(const char* file_name, uint32_t file_mode) {
    Trace("LunarOpenFile %s %u", file_name != nullptr ? file_name : "",
          static_cast<unsigned>(file_mode));
    // Every mode opens the file for reading: the tool only ever decompresses from it.
    if (file_name == nullptr || OpenShouldFail()) {
        CloseBlockFile();
        return 0;
    }
    return OpenBlockFile(file_name) ? 1 : 0;
}

uint32_t LUNAR_CALL LunarCloseFile(void) {
    Trace("LunarCloseFile");
    CloseBlockFile();
    return 0;
}

uint32_t LUNAR_CALL LunarDecompress(void* destination, uint32_t address_to_start,
                                    uint32_t max_data_size, int32_t format1, int32_t format2,
                                    uint32_t* last_rom_position) {
    Trace("LunarDecompress %u %u %i %i", static_cast<unsigned>(address_to_start),
          static_cast<unsigned>(max_data_size), static_cast<int>(format1),
          static_cast<int>(format2));
    if (CallsShouldFail()) {
        return 0;
    }
    unsigned char* const output = static_cast<unsigned char*>(destination);
    const uint32_t capacity = max_data_size < MaxBlockDataSize ? max_data_size : MaxBlockDataSize;
    const std::optional<DecodedBlock> decoded =
        IsStandInFormat(format1, format2) ? DecodeBlockInFile(address_to_start, output, capacity)
                                          : std::nullopt;
    const std::optional<uint32_t> forced_result = ResultSizeOverride();
    // A forced result with no block behind it reports an empty block, so that the caller never
    // reads an end position that was not set.
    if (last_rom_position != nullptr && (decoded || forced_result)) {
        *last_rom_position = address_to_start + (decoded ? decoded->block_size : 0);
    }
    return forced_result.value_or(decoded ? decoded->decoded_size : 0);
}

uint32_t LUNAR_CALL LunarRecompress(void* source, void* destination, uint32_t data_size,
                                    uint32_t max_data_size, int32_t format1, int32_t format2) {
    Trace("LunarRecompress %s %u %u %i %i", source == destination ? "same-buffer" : "two-buffers",
          static_cast<unsigned>(data_size), static_cast<unsigned>(max_data_size),
          static_cast<int>(format1), static_cast<int>(format2));
    if (CallsShouldFail()) {
        return 0;
    }
    const uint32_t block_size =
        IsStandInFormat(format1, format2)
            ? EncodeBlock(static_cast<const unsigned char*>(source), data_size,
                          static_cast<unsigned char*>(destination), max_data_size)
            : 0;
    return ResultSizeOverride().value_or(block_size);
}
