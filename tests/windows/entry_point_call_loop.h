#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "test_checks.h"

// Calls the five entry points that the tool uses, through `entry_points` (anything with the
// binding table's five typed members), over and over in one process, checking every result.
//
// This is the proof of the calling convention on 32-bit Windows. A pointer declared with
// another convention than the library's leaves the stack pointer off by the arguments' size
// after each call. One call often survives that, since the caller's frame is restored on
// return; here the calls follow each other in one frame, so the drift adds up and shows as a
// wrong result, a spoilt canary or a crash. The stand-in's own format (selectors 1 and 0) is
// used; `block_path` is a scratch file.
template <typename EntryPoints>
bool RunEntryPointCallLoop(const EntryPoints& entry_points, const char* block_path) {
    constexpr int Iterations = 300;
    constexpr uint32_t BufferSize = 65536;
    constexpr int32_t Format1 = 1;
    constexpr int32_t Format2 = 0;
    static unsigned char original[BufferSize];
    static unsigned char compressed[BufferSize];
    static unsigned char decompressed[BufferSize];

    // Locals of this frame, laid out around the calls' arguments; a stack pointer that drifts
    // makes later argument stores land on them.
    volatile uint32_t canary[16];
    for (volatile uint32_t& word : canary) {
        word = 0x5AFEC0DEu;
    }
    const auto canary_intact = [&canary] {
        for (const volatile uint32_t& word : canary) {
            if (word != 0x5AFEC0DEu) return false;
        }
        return true;
    };

    const uint32_t version = entry_points.LunarVersion();
    if (!CHECK(version != 0)) return false;

    for (int iteration = 0; iteration < Iterations; ++iteration) {
        // Sizes and contents that change with every call, so that no stale value can pass.
        const uint32_t size = 1 + static_cast<uint32_t>(iteration) * 211 % 4096;
        for (uint32_t i = 0; i < size; ++i) {
            original[i] = static_cast<unsigned char>((i / 7 + static_cast<uint32_t>(iteration)) % 251);
        }
        const uint32_t offset = 3 + static_cast<uint32_t>(iteration) % 97;

        if (!CHECK(entry_points.LunarVersion() == version)) break;

        const uint32_t compressed_size =
            entry_points.LunarRecompress(original, compressed, size, BufferSize, Format1, Format2);
        if (!CHECK(compressed_size != 0 && compressed_size <= BufferSize)) break;

        std::FILE* file = std::fopen(block_path, "wb");
        if (!CHECK(file != nullptr)) break;
        const unsigned char filler[100] = {};
        const bool written = std::fwrite(filler, 1, offset, file) == offset &&
                             std::fwrite(compressed, 1, compressed_size, file) == compressed_size;
        if (!CHECK(std::fclose(file) == 0 && written)) break;

        if (!CHECK(entry_points.LunarOpenFile(block_path, 0) != 0)) break;
        uint32_t end_position = 0xDEADBEEFu;
        const uint32_t decompressed_size = entry_points.LunarDecompress(
            decompressed, offset, BufferSize, Format1, Format2, &end_position);
        entry_points.LunarCloseFile();
        if (!CHECK(decompressed_size == size)) break;
        if (!CHECK(end_position == offset + compressed_size)) break;
        if (!CHECK(std::memcmp(decompressed, original, size) == 0)) break;

        // A failed open returns 0 and leaves nothing open.
        if (!CHECK(entry_points.LunarOpenFile("no such file.bin", 0) == 0)) break;
        entry_points.LunarCloseFile();

        if (!CHECK(canary_intact())) break;
    }
    std::remove(block_path);
    return failed_checks == 0;
}
