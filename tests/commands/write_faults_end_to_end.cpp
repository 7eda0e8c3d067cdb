// Faults of the file system under the output write, made to happen for real: a full file
// system, a file size limit, and runs killed in the middle. Whatever happens, the output is
// either the old file, byte for byte, or the complete new one, and a failure is reported.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_test_support.h"
#include "small_file_system.h"

namespace {

constexpr uint32_t BlockOffset = 0x100;

std::string WriteFailure(const std::string& output) {
    return ConsoleText("Could not write to file " + output + ".\n");
}

// A ROM holding 64 KiB compressed, and data that does not compress: the blocks that the tests
// write are far larger than the room they leave.
struct Sources {
    explicit Sources(const ToolInstallation& installation)
        : rom(installation.Path("rom.bin")),
          noise_input(installation.Path("noise.bin")),
          payload(RepetitiveData(65536)),
          noise(NoiseData(30000, 5)) {
        WriteRomWithBlock(installation, rom, payload, BlockOffset);
        WriteWholeFile(noise_input, noise);
        noise_block = ReferenceBlock(noise);
    }
    std::string rom;
    std::string noise_input;
    std::string payload;
    std::string noise;
    std::string noise_block;
};

struct WriteCase {
    const char* what;
    bool replaces;  // replaces the whole output, rather than writing into it
    std::vector<std::string> (*command_line)(const Sources&, const std::string& output);
    std::string (*expected)(const Sources&);  // what the output holds after a good run
};

// What stands in the output before each run.
const std::string OldOutput = NoiseData(20000, 9);
constexpr uint32_t InsertOffset = 0x4000;  // inside the old output, the block reaching past its end

// The three ways of writing an output: decompress and compress at offset 0 replace it;
// compress at an offset writes into it, here reaching past its end.
const WriteCase WriteCases[] = {
    {"decompress, overwrite", true,
     [](const Sources& s, const std::string& output) { return CommandLine("-d", s.rom, output, "100"); },
     [](const Sources& s) { return s.payload; }},
    {"compress, overwrite", true,
     [](const Sources& s, const std::string& output) { return CommandLine("-c", s.noise_input, output, "0"); },
     [](const Sources& s) { return s.noise_block; }},
    {"compress, insert past the end", false,
     [](const Sources& s, const std::string& output) { return CommandLine("-c", s.noise_input, output, "4000"); },
     [](const Sources& s) { return OldOutput.substr(0, InsertOffset) + s.noise_block; }},
};

TEST(WriteFaults, AFullFileSystemLeavesTheOutputAsItWas) {
    ToolInstallation installation;
    const Sources sources(installation);
    SmallFileSystem file_system;
    REQUIRE_SMALL_FILE_SYSTEM(file_system);

    for (const WriteCase& c : WriteCases) {
        SCOPED_TRACE(c.what);
        const std::string output = file_system.ToolPath("out.bin");
        WriteWholeFile(file_system.Path("out.bin"), OldOutput);
        file_system.LeaveFree(8192);

        const ProcessResult result = installation.Run(c.command_line(sources, output));

        EXPECT_TRUE(EndsWith(result.out, WriteFailure(output))) << result.out;
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(SameBytes(ReadWholeFile(file_system.Path("out.bin")), OldOutput));
        EXPECT_EQ(file_system.FileNames(), std::vector<std::string>{"out.bin"});
        std::filesystem::remove(file_system.Path("filler"));

        // With room enough, the same run succeeds: the failure above was the full disk's.
        file_system.LeaveFree(160 * 1024);
        const ProcessResult roomy = installation.Run(c.command_line(sources, output));
        EXPECT_TRUE(EndsWith(roomy.out, ConsoleText("\nDone!\n"))) << roomy.out;
        EXPECT_TRUE(SameBytes(ReadWholeFile(file_system.Path("out.bin")), c.expected(sources)));
        std::filesystem::remove(file_system.Path("filler"));
    }
}

// The limit lies inside the block that each run writes. With SIGXFSZ at its default the
// process would be killed halfway through the write; the tool ignores it and reports.
TEST(WriteFaults, AFileSizeLimitIsReportedAsAFailedWriteAndLeavesTheOutputAsItWas) {
    if (TestingWindowsBuild()) GTEST_SKIP() << "Windows has no file size limit";
    ToolInstallation installation;
    const Sources sources(installation);
    for (const bool ignored : {false, true}) {
        for (const WriteCase& c : WriteCases) {
            SCOPED_TRACE(std::string(c.what) + (ignored ? ", SIGXFSZ ignored" : ", SIGXFSZ default"));
            const std::string output = installation.Path("out.bin");
            WriteWholeFile(output, OldOutput);
            ProcessConditions limited;
            limited.file_size_limit = 18 * 1024;  // inside every block, 2 KiB past the insert offset
            limited.file_size_signal_ignored = ignored;

            const ProcessResult result = installation.Run(c.command_line(sources, output), {}, limited);

            EXPECT_TRUE(EndsWith(result.out, WriteFailure(output))) << result.out;
            EXPECT_EQ(result.status, 1);
            EXPECT_TRUE(SameBytes(ReadWholeFile(output), OldOutput));
            std::filesystem::remove(output);
        }
    }
}

// Runs of the replacing commands, each killed at a random moment of its life; after each
// kill the output is the old file or the new one. A kill may leave the temporary file, under
// a name that says whose it is.
TEST(WriteFaults, AKilledOverwriteLeavesTheOldOutputOrTheNewOne) {
    ToolInstallation installation;
    const Sources sources(installation);
    const std::string output = installation.Path("out.bin");
    std::mt19937 random(20261215);

    for (const WriteCase& c : WriteCases) {
        if (!c.replaces) continue;  // a killed insert is not covered: it writes in place
        SCOPED_TRACE(c.what);
        const std::string new_output = c.expected(sources);
        // The shortest of a few whole runs: kills are spread over twice that.
        int64_t run_length = 0;
        for (int run = 0; run < 5; ++run) {
            WriteWholeFile(output, OldOutput);
            const auto started = std::chrono::steady_clock::now();
            ASSERT_EQ(installation.Run(c.command_line(sources, output)).status, 0);
            const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
                                  std::chrono::steady_clock::now() - started).count();
            run_length = run == 0 ? took : std::min(run_length, took);
        }
        std::uniform_int_distribution<int64_t> moment(0, run_length * 2);

        const int runs = TestingWindowsBuild() ? 20 : 100;
        int killed = 0;
        int left_new = 0;
        for (int run = 0; run < runs; ++run) {
            WriteWholeFile(output, OldOutput);
            ProcessConditions kill;
            kill.kill_after_microseconds = moment(random);
            const ProcessResult result = installation.Run(c.command_line(sources, output), {}, kill);
            if (result.status == 128 + 9) ++killed;

            const std::string now = ReadWholeFile(output);
            ASSERT_TRUE(now == OldOutput || now == new_output)
                << "killed after " << *kill.kill_after_microseconds << " us: the output holds "
                << now.size() << " bytes";
            if (now == new_output) ++left_new;
            for (const std::string& name : TemporaryFiles(installation.Directory())) {
                EXPECT_TRUE(name.rfind("out.bin.blockcodec-", 0) == 0 && EndsWith(name, ".tmp")) << name;
                std::filesystem::remove(installation.Path(name));
            }
        }
        // The moments must have spread over the runs: some killed, some through to the end.
        EXPECT_GE(killed, runs / 10);
        EXPECT_GT(left_new, 0);
        std::printf("%s: %d of %d runs killed; %d left the new output\n", c.what, killed, runs, left_new);
    }
}

}  // namespace
