// The stand-in's block codec on its own: what the encoder builds, what the decoder accepts, and
// that neither writes a byte past the room it is given.

#include "block_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Fill value for the bytes past each buffer's capacity; a changed one means the codec wrote beyond
// the room it was given.
constexpr unsigned char Guard = 0xA5;
constexpr uint32_t GuardSize = 64;

// Cycles through one fixed 56-byte line, so byte i is line[i % 56] and the repeats at a distance
// of 56 give the encoder matches to turn into references.
Bytes RepeatedText(size_t size) {
    const std::string line = "The quick brown fox jumps over the lazy dog. 0123456789\n";
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<unsigned char>(line[i % line.size()]);
    }
    return bytes;
}

// Seeding makes each case's bytes the same on every run, so a failure reproduces; the bytes barely
// compress, so they end up mostly as literals.
Bytes RandomBytes(size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes bytes(size);
    for (unsigned char& b : bytes) {
        b = static_cast<unsigned char>(byte(generator));
    }
    return bytes;
}

uint32_t SizeOf(const Bytes& bytes) { return static_cast<uint32_t>(bytes.size()); }

// Encodes into room for `capacity` bytes followed by guard bytes. The result is the block, or
// empty when the encoder refused; either way the guard bytes must be intact.
Bytes Encode(const Bytes& data, uint32_t capacity = MaxBlockDataSize) {
    // Capacity bytes for the codec plus GuardSize guard bytes after them; only the guard bytes are
    // checked afterwards.
    Bytes room(capacity + GuardSize, Guard);
    const uint32_t size = EncodeBlock(data.data(), SizeOf(data), room.data(), capacity);
    EXPECT_LE(size, capacity);
    EXPECT_TRUE(std::all_of(room.begin() + capacity, room.end(),
                            [](unsigned char b) { return b == Guard; }))
        << "the encoder wrote past its capacity of " << capacity;
    // A refusal returns 0, so the result is then the empty vector that the refusal tests check
    // with empty().
    room.resize(size);
    return room;
}

// Decodes a block that is copied to memory of exactly its size, so that a sanitizer catches
// any read past it, into room for `capacity` bytes followed by guard bytes.
std::optional<Bytes> Decode(const Bytes& block, uint32_t capacity = MaxBlockDataSize,
                            uint32_t* block_size = nullptr) {
    // The copy's storage has exactly the block's bytes, which the sanitizer bounds.
    const Bytes exact(block);
    Bytes room(capacity + GuardSize, Guard);
    const std::optional<DecodedBlock> decoded =
        DecodeBlock(exact.data(), SizeOf(exact), room.data(), capacity);
    EXPECT_TRUE(std::all_of(room.begin() + capacity, room.end(),
                            [](unsigned char b) { return b == Guard; }))
        << "the decoder wrote past its capacity of " << capacity;
    if (!decoded) {
        return std::nullopt;
    }
    // block_size counts only the bytes the block used, which is fewer than were given when bytes
    // follow it.
    EXPECT_LE(decoded->block_size, SizeOf(block));
    if (block_size != nullptr) {
        *block_size = decoded->block_size;
    }
    // decoded_size is how many bytes the decoder produced; everything past it, guard bytes
    // included, is dropped.
    room.resize(decoded->decoded_size);
    return room;
}

// A named input; the name goes to SCOPED_TRACE so a failure shows which input broke.
struct DataCase {
    const char* name;
    Bytes data;
};

// The random sizes 126, 127 and 128 sit at the 127-byte literal run and need one, one and two run
// headers; 65020 random bytes as literals take 65020 + 512 headers + 1 end token = 65533 bytes.
std::vector<DataCase> DataThatFits() {
    return {
        {"empty", {}},
        {"one byte", {0x00}},
        {"text of a few thousand bytes", RepeatedText(3000)},
        {"64 KiB of text", RepeatedText(65536)},
        {"64 KiB of one byte", Bytes(65536, 0x00)},
        {"one random byte short of a literal run", RandomBytes(126, 1)},
        {"random bytes of one full literal run", RandomBytes(127, 2)},
        {"random bytes just over a literal run", RandomBytes(128, 3)},
        {"random kilobyte", RandomBytes(1000, 4)},
        {"largest random data that fits", RandomBytes(65020, 5)},
        {"text broken by random bytes",
         [] {
             Bytes mixed = RepeatedText(20000);
             const Bytes noise = RandomBytes(20000, 6);
             // Every seventh byte is swapped for noise at the same index, which breaks matches
             // into short pieces between literal runs.
             for (size_t i = 0; i < mixed.size(); i += 7) mixed[i] = noise[i];
             return mixed;
         }()},
    };
}

TEST(BlockCodec, RoundTripsEveryInputThatFits) {
    for (const DataCase& c : DataThatFits()) {
        SCOPED_TRACE(c.name);
        const Bytes block = Encode(c.data);
        // Even the empty input gives a block, the end token alone; for 128 random bytes the bound
        // below is 128 + 2 + 1 = 131, one header per run of up to 127 literals plus the end token.
        ASSERT_GT(block.size(), 0u);
        // Never longer than the data sent as literals alone.
        EXPECT_LE(block.size(), c.data.size() + (c.data.size() + 126) / 127 + 1);

        // Trailing bytes after the block, as in a file, are not part of it.
        Bytes in_file = block;
        // The appended bytes include 0x00, so the decoder must stop at the block's own end token
        // and report the block's size, not the size of the input.
        in_file.insert(in_file.end(), {0x00, 0x05, 0xFF, 0x80});
        uint32_t block_size = 0;
        const std::optional<Bytes> decoded = Decode(in_file, MaxBlockDataSize, &block_size);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, c.data);
        EXPECT_EQ(block_size, block.size());
    }
}

TEST(BlockCodec, CompressesRepetitiveDataWell) {
    const struct {
        const char* name;
        Bytes data;
        size_t most;
    } cases[] = {
        {"text of a few thousand bytes", RepeatedText(3000), 3000 / 10},
        {"64 KiB of text", RepeatedText(65536), 65536 / 40},
        {"64 KiB of one byte", Bytes(65536, 0x7E), 65536 / 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes block = Encode(c.data);
        ASSERT_GT(block.size(), 0u);
        // For 3000 bytes of text the block may be at most 300 bytes; for 64 KiB, 65536 / 40 = 1638
        // bytes.
        EXPECT_LE(block.size(), c.most);
    }
}

TEST(BlockCodec, EncoderRefusesWhatDoesNotFitAndLeavesTheOutputAlone) {
    for (const DataCase& c : DataThatFits()) {
        SCOPED_TRACE(c.name);
        const Bytes block = Encode(c.data);
        // Exactly the room needed is enough; one byte less is a refusal that writes nothing.
        EXPECT_EQ(Encode(c.data, SizeOf(block)), block);
        // Room for one byte less than the block needs; for the empty input, whose block is one
        // byte, that is no room at all.
        Bytes short_room(block.size() - 1 + GuardSize, Guard);
        EXPECT_EQ(EncodeBlock(c.data.data(), SizeOf(c.data), short_room.data(), SizeOf(block) - 1),
                  0u);
        // Checked from the start, not from the capacity: a refusal must write no byte at all, not
        // even inside the room it was given.
        EXPECT_TRUE(std::all_of(short_room.begin(), short_room.end(),
                                [](unsigned char b) { return b == Guard; }));
    }
}

TEST(BlockCodec, IncompressibleFullBlockIsRefusedAtTheLimitButEncodesWithMoreRoom) {
    const Bytes random = RandomBytes(65536, 7);
    // As literals alone, 65536 random bytes take 65536 + 517 headers + 1 end token = 66054 bytes,
    // so the encoder must refuse here.
    EXPECT_TRUE(Encode(random, MaxBlockDataSize).empty());

    const Bytes block = Encode(random, MaxBlockDataSize + 1024);
    // More than MaxBlockDataSize bytes is a valid block, and the decoder's default capacity still
    // holds the 65536 bytes it decodes to.
    ASSERT_GT(block.size(), MaxBlockDataSize);
    EXPECT_EQ(Decode(block), random);
}

TEST(BlockCodec, EncoderRefusesMoreThanOneBlockOfData) {
    // The refusal is on the size of the input, even for data this compressible.
    const Bytes too_much(MaxBlockDataSize + 1, 0x00);
    EXPECT_TRUE(Encode(too_much).empty());
}

TEST(BlockCodec, EncodesInPlace) {
    for (const DataCase& c : DataThatFits()) {
        SCOPED_TRACE(c.name);
        Bytes buffer = c.data;
        // The data sits at the front of a buffer of full capacity, so the encoder reads from and
        // writes to the same bytes; the 0xEE filler is not part of the input.
        buffer.resize(MaxBlockDataSize, 0xEE);
        const uint32_t size = EncodeBlock(buffer.data(), SizeOf(c.data), buffer.data(),
                                          MaxBlockDataSize);
        ASSERT_GT(size, 0u);
        buffer.resize(size);
        // In place and into a separate buffer must give the same block byte for byte.
        EXPECT_EQ(buffer, Encode(c.data));
        EXPECT_EQ(Decode(buffer), c.data);
    }

    // A refusal in place leaves the data to compress as it was.
    const Bytes random = RandomBytes(65536, 8);
    Bytes buffer = random;
    // Random 64 KiB does not fit, as in the test above, and the refusal must not have changed the
    // input it was reading from.
    EXPECT_EQ(EncodeBlock(buffer.data(), SizeOf(buffer), buffer.data(), MaxBlockDataSize), 0u);
    EXPECT_EQ(buffer, random);
}

// Blocks written out by hand pin the format down, whatever the encoder happens to choose.
TEST(BlockCodec, DecodesHandWrittenBlocks) {
    const struct {
        const char* name;
        Bytes block;
        std::string data;
    } cases[] = {
        {"the end token alone", {0x00}, ""},
        {"literals", {0x03, 'a', 'b', 'c', 0x00}, "abc"},
        {"a reference to the start", {0x03, 'a', 'b', 'c', 0x85, 0x02, 0x00, 0x00}, "abcabcabcabc"},
        {"the longest reference, overlapping itself",
         {0x01, 'x', 0xFF, 0x00, 0x00, 0x00},
         std::string(132, 'x')},
        {"a distance with both bytes",
         [] {
             // Three full 127-byte literal runs give output bytes 0 to 380, each equal to its own
             // position.
             Bytes block;
             for (int run = 0; run < 3; ++run) {
                 block.push_back(0x7F);
                 for (int i = 0; i < 0x7F; ++i) {
                     block.push_back(static_cast<unsigned char>(run * 0x7F + i));
                 }
             }
             block.insert(block.end(), {0x80, 0x7C, 0x01, 0x00});  // distance 381: back to byte 0
             return block;
         }(),
         [] {
             std::string data;
             for (int i = 0; i < 3 * 0x7F; ++i) data += static_cast<char>(i);
             // The reference copies 4 bytes, the first four of the output.
             return data + data.substr(0, 4);
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t block_size = 0;
        const std::optional<Bytes> decoded = Decode(c.block, MaxBlockDataSize, &block_size);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), c.data);
        // The reported size covers the whole block, end token included, since nothing follows it
        // here.
        EXPECT_EQ(block_size, c.block.size());
    }
}

TEST(BlockCodec, RefusesMalformedBlocks) {
    const struct {
        const char* name;
        Bytes block;
    } cases[] = {
        {"no bytes at all", {}},
        {"no end token", {0x03, 'a', 'b', 'c'}},
        {"literals cut short", {0x05, 'a', 'b'}},
        {"a reference without its distance", {0x01, 'a', 0x80}},
        {"a reference with half its distance", {0x01, 'a', 0x80, 0x00}},
        {"a reference before any output", {0x80, 0x00, 0x00, 0x00}},
        {"a reference one byte before the start", {0x02, 'a', 'b', 0x80, 0x02, 0x00, 0x00}},
        {"the largest distance with little output", {0x01, 'a', 0x80, 0xFF, 0xFF, 0x00}},
    };
    // In the last case the two distance bytes 0xFF 0xFF reach 65536 bytes back, far before the
    // single byte of output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Decode(c.block).has_value());
    }
}

TEST(BlockCodec, RefusesEveryTruncationOfABlock) {
    Bytes data = RepeatedText(2000);
    const Bytes noise = RandomBytes(2000, 9);
    for (size_t i = 0; i < data.size(); i += 5) data[i] = noise[i];
    const Bytes block = Encode(data);
    ASSERT_GT(block.size(), 0u);
    // Cut 0 is the empty input; every prefix lacks at least the final end token, so each must be
    // refused.
    for (size_t cut = 0; cut < block.size(); ++cut) {
        SCOPED_TRACE(cut);
        const Bytes truncated(block.begin(), block.begin() + static_cast<long>(cut));
        EXPECT_FALSE(Decode(truncated).has_value());
    }
}

TEST(BlockCodec, DecoderRefusesOutputBeyondItsCapacity) {
    const struct {
        const char* name;
        Bytes data;
    } cases[] = {
        {"ends in literals", RandomBytes(300, 10)},
        {"ends in a reference", Bytes(300, 0x42)},
        {"64 KiB of text", RepeatedText(65536)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes block = Encode(c.data);
        // Exactly the data's size is enough; one byte less or none at all must be refused, whether
        // the last piece is literals or a reference.
        EXPECT_EQ(Decode(block, SizeOf(c.data)), c.data);
        EXPECT_FALSE(Decode(block, SizeOf(c.data) - 1).has_value());
        EXPECT_FALSE(Decode(block, 0).has_value());
    }
}

}  // namespace
