#pragma once

#include <cstdint>
#include <optional>

// The stand-in's own compression format; block_codec.cpp describes it.

// The most bytes one block holds once decoded, and so the most that the encoder takes.
constexpr uint32_t MaxBlockDataSize = 65536;

// The longest well-formed block that decodes to at most MaxBlockDataSize bytes: one literal
// per control byte, then the end token. A reader that has this many bytes of a file in hand
// has the whole of any block that can fit.
constexpr uint32_t MaxBlockSize = 2 * MaxBlockDataSize + 1;

// Where a decoded block ended and what it gave.
struct DecodedBlock {
    uint32_t block_size;    // bytes of the block, its end token included
    uint32_t decoded_size;  // bytes written to the output
};

// Encodes `size` bytes of `input` into `output` as one block and returns the block's size, or
// 0 when `size` exceeds MaxBlockDataSize or the block would not fit in `capacity` bytes; then
// `output` is left as it was. `output` may be the very memory of `input`: the block is built
// apart and copied out only once it is known to fit.
uint32_t EncodeBlock(const unsigned char* input, uint32_t size, unsigned char* output,
                     uint32_t capacity);

// Decodes the block at the start of the `available` bytes of `block` into `output`, writing at
// most `capacity` bytes. Nothing when the block is malformed, when it does not end within
// `available` bytes, or when it decodes to more than `capacity` bytes.
std::optional<DecodedBlock> DecodeBlock(const unsigned char* block, uint32_t available,
                                        unsigned char* output, uint32_t capacity);
