// The stand-in's exports called directly, the library loaded through the real binding and
// loader: the parts of its contract that the tool's fixed arguments (a limit of 64 KiB, one
// buffer for both sides) never reach.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lunar_binding.h"
#include "tool_installation.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Fill value for the bytes past the limit given to a call; a changed one means the library wrote
// too far.
constexpr unsigned char Guard = 0xA5;
// Preset into the end argument so a test can tell whether the library wrote it.
constexpr uint32_t NotSet = 0xDEADBEEF;

// A block in the stand-in's format at 0x10 of a small file, and what it decodes to.
const std::string BlockBytes("\x03" "abc" "\x85\x02\x00" "\x00", 8);
// The literals abc, then one reference copying nine bytes from three back.
const std::string BlockData = "abcabcabcabc";

class StandInContract : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadLunarCompress()) << "the stand-in must lie beside the test";
        // Sixteen 0xFF bytes put the block at 0x10; it ends at 0x18 and the file at 32 bytes.
        WriteWholeFile(rom_, std::string(16, '\xFF') + BlockBytes + std::string(8, '\xFF'));
    }

    void TearDown() override {
        // Closing in each teardown means no test leaves a file open for the next one.
        LunarEntryPoints.LunarCloseFile();
        FreeLunarCompress();
    }

    // Writes `bytes` to a file named `name` in the private directory and returns its path.
    std::string FileWith(const std::string& name, const std::string& bytes) const {
        const std::string path = files_.Path(name);
        WriteWholeFile(path, bytes);
        return path;
    }

    // Only its private directory is used, for the files the library opens.
    const ToolInstallation files_{InstalledLibrary::None};
    const std::string rom_ = files_.Path("rom.bin");
};

TEST_F(StandInContract, ReportsVersion100AndAnswersEveryUncalledExportWithZero) {
    EXPECT_EQ(LunarEntryPoints.LunarVersion(), 100u);
    // A code address converts to any function type and back; these take nothing and return 0.
    using Stub = uint32_t(LUNAR_CALL*)(void);
// Called exports expand to nothing, so the include below makes a check only for each uncalled one.
#define LUNAR_CALLED_EXPORT(result, name, parameters)
#define LUNAR_UNCALLED_EXPORT(name) \
    EXPECT_EQ(reinterpret_cast<Stub>(LunarEntryPoints.name)(), 0u) << #name;
#include "lunar_exports.inc"
}

TEST_F(StandInContract, OpensOnlyFilesThatExistAndClosesHarmlessly) {
    // A missing file must fail the open with 0.
    EXPECT_EQ(LunarEntryPoints.LunarOpenFile(files_.Path("absent.bin").c_str(), 0), 0u);
    EXPECT_NE(LunarEntryPoints.LunarOpenFile(rom_.c_str(), 0), 0u);
    LunarEntryPoints.LunarCloseFile();
    // A second close with no file open must do nothing harmful.
    LunarEntryPoints.LunarCloseFile();

    // With the file closed again there is nothing to decompress from.
    unsigned char output[64];
    uint32_t end = NotSet;
    EXPECT_EQ(LunarEntryPoints.LunarDecompress(output, 0x10, sizeof output, 1, 0, &end), 0u);
    // A failed call leaves end untouched.
    EXPECT_EQ(end, NotSet);
}

TEST_F(StandInContract, DecompressesWithinTheLimitAndReportsTheEnd) {
    ASSERT_NE(LunarEntryPoints.LunarOpenFile(rom_.c_str(), 0), 0u);
    const struct {
        const char* name;
        uint32_t limit;
        uint32_t result;
    } cases[] = {
        {"more room than needed", 65536, 12},
        {"exactly the room needed", 12, 12},
        {"one byte too little", 11, 0},
        {"no room", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sixteen guard bytes follow the limit; with a limit of 0 they are the whole buffer.
        Bytes output(c.limit + 16, Guard);
        uint32_t end = NotSet;
        EXPECT_EQ(LunarEntryPoints.LunarDecompress(output.data(), 0x10, c.limit, 1, 0, &end),
                  c.result);
        for (uint32_t i = c.limit; i < output.size(); ++i) {
            ASSERT_EQ(output[i], Guard) << "written past the limit at " << i;
        }
        if (c.result != 0) {
            EXPECT_EQ(std::string(output.begin(), output.begin() + 12), BlockData);
            // 0x10 + 8 block bytes: the byte just past the block, not the end of the file.
            EXPECT_EQ(end, 0x18u);
        }
    }
}

TEST_F(StandInContract, DecompressRefusesWhatItCannotDecode) {
    // The file stops inside the reference, before its distance bytes.
    const std::string cut_by_the_end =
        FileWith("cut.bin", std::string(16, '\xFF') + BlockBytes.substr(0, 5));
    const struct {
        const char* name;
        std::string file;
        uint32_t offset;
        int32_t format1;
        int32_t format2;
    } cases[] = {
        {"selectors 0 0", rom_, 0x10, 0, 0},
        {"selectors 1 1", rom_, 0x10, 1, 1},
        {"selectors 2 0", rom_, 0x10, 2, 0},
        {"selectors -1 0", rom_, 0x10, -1, 0},
        {"an offset that is not a block", rom_, 0x11, 1, 0},
        {"an offset at the end of the file", rom_, 32, 1, 0},
        {"an offset past the end of the file", rom_, 0x1000, 1, 0},
        {"a block cut off by the end of the file", cut_by_the_end, 0x10, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens its own file, so every run of the loop ends by closing it.
        ASSERT_NE(LunarEntryPoints.LunarOpenFile(c.file.c_str(), 0), 0u);
        unsigned char output[65536];
        uint32_t end = NotSet;
        EXPECT_EQ(LunarEntryPoints.LunarDecompress(output, c.offset, sizeof output, c.format1,
                                                   c.format2, &end),
                  0u);
        EXPECT_EQ(end, NotSet);
        LunarEntryPoints.LunarCloseFile();
    }
}

TEST_F(StandInContract, RecompressesFromEitherBufferWithinTheLimit) {
    const Bytes data(BlockData.begin(), BlockData.end());
    const Bytes block(BlockBytes.begin(), BlockBytes.end());

    // Source and destination are separate buffers here, the same buffer in the next call.
    Bytes separate(64, Guard);
    EXPECT_EQ(LunarEntryPoints.LunarRecompress(const_cast<unsigned char*>(data.data()),
                                               separate.data(), 12, 64, 1, 0),
              8u);
    EXPECT_EQ(Bytes(separate.begin(), separate.begin() + 8), block);

    Bytes same(data);
    same.resize(64, Guard);
    // Compressing in place must give the same 8 bytes as into a separate buffer.
    EXPECT_EQ(LunarEntryPoints.LunarRecompress(same.data(), same.data(), 12, 64, 1, 0), 8u);
    EXPECT_EQ(Bytes(same.begin(), same.begin() + 8), block);

    // Refusals leave the destination as it was.
    const struct {
        const char* name;
        Bytes source;
        uint32_t limit;
        int32_t format1;
        int32_t format2;
    } refusals[] = {
        {"one byte too little room", data, 7, 1, 0},
        {"selectors 0 0", data, 64, 0, 0},
        {"selectors 1 -1", data, 64, 1, -1},
        {"more than 64 KiB of data", Bytes(65537, 'x'), 65536, 1, 0},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        // Every destination starts as 64 KiB of guard bytes, so a refusal that wrote anything
        // anywhere would show.
        Bytes destination(65536, Guard);
        EXPECT_EQ(LunarEntryPoints.LunarRecompress(const_cast<unsigned char*>(r.source.data()),
                                                   destination.data(),
                                                   static_cast<uint32_t>(r.source.size()),
                                                   r.limit, r.format1, r.format2),
                  0u);
        EXPECT_EQ(destination, Bytes(65536, Guard));
    }
}

}  // namespace
