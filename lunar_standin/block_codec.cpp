// The stand-in's block format: a stream of tokens that ends with the end token.
//
//   0x00               end of the block
//   0x01..0x7F  c      c literal bytes follow and are copied to the output as they are
//   0x80..0xFF  c d0 d1  a back-reference: copy (c & 0x7F) + 4 bytes (4..131) from
//                      distance (d0 | d1 << 8) + 1 (1..65536) behind the current end of the
//                      output; the copy may overlap what it produces, so a run of one byte
//                      is one literal and a few references
//
// The end token makes a block self-delimiting, so the decoder itself finds where the block
// ends in a larger file. A reference always reaches back into output already decoded; one that
// reaches before the start, a token cut off by the end of the data, or a missing end token
// makes the block malformed.
//
// References are at least four bytes long because a shorter one would cost as much as its
// literals. With that, no block the encoder builds is longer than its data sent as literals
// alone: n bytes become at most n + ceil(n / 127) + 1.
//
// The encoder is greedy: at each position it takes the longest earlier match that a short hash
// chain offers, or else adds the byte to the current literal run.

#include "block_codec.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr unsigned char EndToken = 0x00;
constexpr unsigned char ReferenceFlag = 0x80;
constexpr uint32_t MaxLiteralRun = 0x7F;
constexpr uint32_t MinReferenceLength = 4;
constexpr uint32_t MaxReferenceLength = 0x7F + MinReferenceLength;

// The longest block the encoder can build from MaxBlockDataSize bytes: all of them literals.
constexpr uint32_t MaxEncodedSize =
    MaxBlockDataSize + (MaxBlockDataSize + MaxLiteralRun - 1) / MaxLiteralRun + 1;

constexpr int HashBits = 14;
constexpr uint32_t ChainDepth = 64;
constexpr int32_t NoPosition = -1;

// The encoder's working storage: static, so that a call needs no heap and the block can be
// built apart from an output that is also the input.
int32_t hash_heads[1 << HashBits];
int32_t previous_position[MaxBlockDataSize];
unsigned char scratch_block[MaxEncodedSize];

uint32_t HashOfFourBytes(const unsigned char* bytes) {
    const uint32_t word = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                          static_cast<uint32_t>(bytes[2]) << 16 |
                          static_cast<uint32_t>(bytes[3]) << 24;
    return (word * 2654435761u) >> (32 - HashBits);
}

struct Reference {
    uint32_t length;
    uint32_t distance;
};

// Earlier positions of the input, chained by the hash of the four bytes that start there.
class MatchFinder {
public:
    MatchFinder(const unsigned char* input, uint32_t size) : input_(input), size_(size) {
        std::fill(std::begin(hash_heads), std::end(hash_heads), NoPosition);
    }

    // Makes `position` a candidate for the positions after it.
    void Insert(uint32_t position) {
        if (size_ - position < MinReferenceLength) {
            return;
        }
        int32_t& head = hash_heads[HashOfFourBytes(input_ + position)];
        previous_position[position] = head;
        head = static_cast<int32_t>(position);
    }

    // The longest match for the bytes at `position` among the candidates inserted so far;
    // length 0 when there is none.
    Reference Longest(uint32_t position) const {
        Reference best{0, 0};
        if (size_ - position < MinReferenceLength) {
            return best;
        }
        const uint32_t most = std::min(MaxReferenceLength, size_ - position);
        int32_t candidate = hash_heads[HashOfFourBytes(input_ + position)];
        for (uint32_t depth = 0; candidate != NoPosition && depth < ChainDepth; ++depth) {
            const uint32_t from = static_cast<uint32_t>(candidate);
            uint32_t length = 0;
            while (length < most && input_[from + length] == input_[position + length]) {
                ++length;
            }
            if (length > best.length) {
                best = {length, position - from};
                if (length == most) {
                    break;
                }
            }
            candidate = previous_position[from];
        }
        return best;
    }

private:
    const unsigned char* input_;
    uint32_t size_;
};

// Appends tokens to the scratch block and remembers whether any of them did not fit.
class BlockBuilder {
public:
    explicit BlockBuilder(uint32_t room) : room_(std::min(room, MaxEncodedSize)) {}

    void AppendLiterals(const unsigned char* bytes, uint32_t count) {
        while (count > 0) {
            const uint32_t run = std::min(count, MaxLiteralRun);
            const unsigned char control = static_cast<unsigned char>(run);
            Append(&control, 1);
            Append(bytes, run);
            bytes += run;
            count -= run;
        }
    }

    void AppendReference(const Reference& reference) {
        const uint32_t stored_distance = reference.distance - 1;
        const unsigned char token[3] = {
            static_cast<unsigned char>(ReferenceFlag | (reference.length - MinReferenceLength)),
            static_cast<unsigned char>(stored_distance & 0xFF),
            static_cast<unsigned char>(stored_distance >> 8)};
        Append(token, sizeof token);
    }

    void AppendEnd() { Append(&EndToken, 1); }

    bool Fits() const { return fits_; }
    uint32_t Size() const { return size_; }

private:
    void Append(const unsigned char* bytes, uint32_t count) {
        if (!fits_ || count > room_ - size_) {
            fits_ = false;
            return;
        }
        std::memcpy(scratch_block + size_, bytes, count);
        size_ += count;
    }

    uint32_t room_;
    uint32_t size_ = 0;
    bool fits_ = true;
};

}  // namespace

uint32_t EncodeBlock(const unsigned char* input, uint32_t size, unsigned char* output,
                     uint32_t capacity) {
    if (size > MaxBlockDataSize) {
        return 0;
    }
    MatchFinder finder(input, size);
    BlockBuilder builder(capacity);

    uint32_t position = 0;
    uint32_t literal_start = 0;
    while (position < size && builder.Fits()) {
        const Reference reference = finder.Longest(position);
        if (reference.length < MinReferenceLength) {
            finder.Insert(position);
            ++position;
            continue;
        }
        builder.AppendLiterals(input + literal_start, position - literal_start);
        builder.AppendReference(reference);
        for (uint32_t covered = 0; covered < reference.length; ++covered) {
            finder.Insert(position + covered);
        }
        position += reference.length;
        literal_start = position;
    }
    builder.AppendLiterals(input + literal_start, size - literal_start);
    builder.AppendEnd();

    if (!builder.Fits()) {
        return 0;
    }
    std::memcpy(output, scratch_block, builder.Size());
    return builder.Size();
}

std::optional<DecodedBlock> DecodeBlock(const unsigned char* block, uint32_t available,
                                        unsigned char* output, uint32_t capacity) {
    uint32_t read = 0;
    uint32_t written = 0;
    while (read < available) {
        const unsigned char control = block[read++];
        if (control == EndToken) {
            return DecodedBlock{read, written};
        }
        if ((control & ReferenceFlag) == 0) {
            const uint32_t count = control;
            if (count > available - read || count > capacity - written) {
                return std::nullopt;
            }
            std::memcpy(output + written, block + read, count);
            read += count;
            written += count;
            continue;
        }
        if (available - read < 2) {
            return std::nullopt;
        }
        const uint32_t length = (control & 0x7Fu) + MinReferenceLength;
        const uint32_t distance =
            (static_cast<uint32_t>(block[read]) | static_cast<uint32_t>(block[read + 1]) << 8) + 1;
        read += 2;
        if (distance > written || length > capacity - written) {
            return std::nullopt;
        }
        // Byte by byte: the source may overlap the bytes this copy writes.
        for (uint32_t copied = 0; copied < length; ++copied, ++written) {
            output[written] = output[written - distance];
        }
    }
    return std::nullopt;
}
