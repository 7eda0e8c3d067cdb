#pragma once

#include <cstdint>

// The one place file data lives: the compress command reads its input here and the library
// compresses it in place; the decompress command has the library decompress into it. Both write
// their output file from its first byte. Zero-filled static storage, never the heap.
constexpr uint32_t WorkBufferSize = 65536;
extern unsigned char WorkBuffer[WorkBufferSize];
