#include "block_file.h"

#include <cstdio>

namespace {

std::FILE* open_file = nullptr;

// The bytes of the file from the block's offset on: as many as the longest block can take,
// or fewer where the file ends first.
unsigned char block_bytes[MaxBlockSize];

}  // namespace

bool OpenBlockFile(const char* path) {
    CloseBlockFile();
    open_file = std::fopen(path, "rb");
    return open_file != nullptr;
}

void CloseBlockFile() {
    if (open_file != nullptr) {
        std::fclose(open_file);
        open_file = nullptr;
    }
}

std::optional<DecodedBlock> DecodeBlockInFile(uint32_t offset, unsigned char* output,
                                              uint32_t capacity) {
    // fseek takes a long, which is 32 bits on Windows; there an offset past its range turns
    // negative and is refused rather than sought to.
    const long position = static_cast<long>(offset);
    if (open_file == nullptr || position < 0 || std::fseek(open_file, position, SEEK_SET) != 0) {
        return std::nullopt;
    }
    const size_t available = std::fread(block_bytes, 1, sizeof block_bytes, open_file);
    const std::optional<DecodedBlock> decoded =
        DecodeBlock(block_bytes, static_cast<uint32_t>(available), output, capacity);
    // The end position is a 32-bit file offset; a block that ends beyond it cannot be reported.
    if (decoded && decoded->block_size > UINT32_MAX - offset) {
        return std::nullopt;
    }
    return decoded;
}
