// The compress command, run as a user runs it: the real tool, the stand-in library beside it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_test_support.h"
#include "small_file_system.h"

namespace {

// Builds the compress command line used throughout this file. The address is hex text; "0" gives
// overwrite mode and any other offset gives insert mode, as the expected headers show ("0" prints
// "(overwrite)", "40" prints "(insert)").
std::vector<std::string> CompressArguments(const std::string& input, const std::string& output,
                                           const std::string& address) {
    return {"-c", "-i", input, "-o", output, "-a", address, "-t", CodecType1, "-y", CodecType2};
}

// Expected opening of the console output: the source path, the destination path with the mode in
// parentheses, then a blank line.
std::string Header(const std::string& input, const std::string& output, const char* mode) {
    return "Source File        " + input + "\nDestination File   " + output + " (" + mode +
           ")\n\n";
}

// Expected library report for the default version 1.00 with selectors 1 and 0. `offset` must come
// already padded to six columns, as Hex6 prints it: address 40 gives "    40".
std::string Report(const std::string& offset) {
    return "DLL Version          1.00\n"
           "Data Format             1\n"
           "Data Format 2           0\n"
           "Destination Offset " + offset + "\n";
}

// The traced calls from the load to the unload, for 100 bytes of input.
const std::string TracedCalls =
    "[stand-in] loaded\n[stand-in] LunarVersion\n" + Report("    40") +
    "[stand-in] LunarRecompress same-buffer 100 65536 1 0\n"
    "[stand-in] LunarCloseFile\n"
    "[stand-in] unloaded\n";

TEST(Compress, OverwriteModeReplacesTheWholeOutputFile) {
    ToolInstallation installation;
    const std::string input = installation.Path("data.bin");
    const std::string output = installation.Path("out.bin");
    const std::string data = RepetitiveData(3000);
    WriteWholeFile(input, data);
    // The old output is 20000 bytes, far longer than any block, so the exact comparison below
    // shows that overwrite mode truncates the file rather than writing over its start.
    WriteWholeFile(output, NoiseData(20000));

    const ProcessResult result = installation.Run(CompressArguments(input, output, "0"));

    // Read back before building the expected text, because the compressed size in the report is
    // taken from the file itself.
    const std::string block = ReadWholeFile(output);
    ExpectRun(result,
              Header(input, output, "overwrite") + Report("     0") +
                  SizeReport(block.size(), data.size()) + "\nDone!\n",
              0);
    // Checks that the codec really compresses: 3000 bytes must come out under 750.
    EXPECT_LT(block.size(), data.size() / 4) << "repetitive data should compress well";
    // ReferenceBlock compresses in a separate installation. Equality therefore shows the output
    // holds exactly one block and nothing of the old noise.
    EXPECT_EQ(block, ReferenceBlock(data));
}

TEST(Compress, InsertModeWritesTheBlockAtTheOffsetAndKeepsTheRest) {
    ToolInstallation installation;
    const std::string input = installation.Path("data.bin");
    const std::string rom_path = installation.Path("rom.bin");
    const std::string data = RepetitiveData(3000);
    // Computed before the run, because it gives both the size in the expected report and the bytes
    // expected at 0x1F0.
    const std::string block = ReferenceBlock(data);
    // 0x2000 bytes, so a block at 0x1F0 lies well inside the file and old bytes remain after it.
    const std::string rom = NoiseData(0x2000, 7);
    WriteWholeFile(input, data);
    WriteWholeFile(rom_path, rom);

    const ProcessResult result = installation.Run(CompressArguments(input, rom_path, "1F0"));

    ExpectRun(result,
              Header(input, rom_path, "insert") + Report("   1F0") +
                  SizeReport(block.size(), data.size()) + "\nDone!\n",
              0);
    // The first 0x1F0 old bytes, then the block, then the old bytes from the block's end on. The
    // file keeps its length of 0x2000.
    EXPECT_EQ(ReadWholeFile(rom_path),
              rom.substr(0, 0x1F0) + block + rom.substr(0x1F0 + block.size()));
}

TEST(Compress, InsertModeGrowsTheFileWhenTheBlockReachesPastItsEnd) {
    ToolInstallation installation;
    const std::string input = installation.Path("data.bin");
    const std::string rom_path = installation.Path("rom.bin");
    const std::string data = RepetitiveData(500);
    const std::string block = ReferenceBlock(data);
    WriteWholeFile(input, data);
    // A 0x20-byte file with the block placed at 0x10. The expected result has no old tail, so the
    // file must end exactly at the block's end.
    WriteWholeFile(rom_path, NoiseData(0x20));

    ASSERT_EQ(installation.Run(CompressArguments(input, rom_path, "10")).status, 0);
    EXPECT_EQ(ReadWholeFile(rom_path), NoiseData(0x20).substr(0, 0x10) + block);
}

// Offsets of 2^31 and more do not fit a 32-bit file position; the block must still land
// exactly there. The file is sparse, so it costs no disk space.
TEST(Compress, InsertModeReachesOffsetsBeyondTwoGibibytes) {
    ToolInstallation installation;
    const std::string input = installation.Path("data.bin");
    const std::string rom_path = installation.Path("rom.bin");
    const std::string data = RepetitiveData(700);
    const std::string block = ReferenceBlock(data);
    WriteWholeFile(input, data);
    // One offset just past 2^31, and one 256 bytes below 2^32, near the top of what a 32-bit
    // offset can name.
    for (const uint32_t offset : {0x80000010u, 0xFFFFFF00u}) {
        SCOPED_TRACE(offset);
        // Each pass starts from a 4-byte file, so the tool must grow it past the offset. The bytes
        // between stay a hole.
        WriteWholeFile(rom_path, "head");
        char address[16];
        // Uppercase hex with no prefix, e.g. "80000010", as the -a option takes it.
        std::snprintf(address, sizeof address, "%X", offset);

        ASSERT_EQ(installation.Run(CompressArguments(input, rom_path, address)).status, 0);

        std::ifstream rom(rom_path, std::ios::binary);
        std::string head(4, '\0');
        rom.read(&head[0], 4);
        EXPECT_EQ(head, "head");
        // Reads back at the exact offset, so a position truncated to 32 bits or taken as negative
        // would show as a mismatch here.
        rom.seekg(static_cast<std::streamoff>(offset));
        std::string landed(block.size(), '\0');
        rom.read(&landed[0], static_cast<std::streamsize>(landed.size()));
        EXPECT_EQ(landed, block);
        rom.seekg(0, std::ios::end);
        // The file must end right after the block. The sum is done in 64 bits, so 0xFFFFFF00 plus
        // the block size does not wrap.
        EXPECT_EQ(static_cast<uint64_t>(rom.tellg()), uint64_t{offset} + block.size());
    }
}

// A compressed file decompresses to exactly what went in.
TEST(Compress, RoundTripsThroughTheDecompressCommand) {
    // One byte, compressible text, incompressible noise, and the 65536-byte maximum the tool
    // accepts.
    const std::string inputs[] = {"x", RepetitiveData(4000), NoiseData(3000),
                                  RepetitiveData(65536)};
    ToolInstallation installation;
    const std::string input = installation.Path("data.bin");
    const std::string rom_path = installation.Path("rom.bin");
    const std::string back = installation.Path("back.bin");
    for (const std::string& data : inputs) {
        SCOPED_TRACE(data.size());
        WriteWholeFile(input, data);
        // The same 0x4000 bytes of 0xFF each pass, so every round trip starts from an identical
        // ROM.
        WriteWholeFile(rom_path, std::string(0x4000, '\xFF'));

        ASSERT_EQ(installation.Run(CompressArguments(input, rom_path, "123")).status, 0);
        // Decompresses from the same address 0x123 with the same selectors, into a separate file.
        const ProcessResult result = installation.Run(
            {"-d", "-i", rom_path, "-o", back, "-a", "123", "-t", CodecType1, "-y", CodecType2});

        EXPECT_EQ(result.status, 0) << result.out;
        EXPECT_EQ(ReadWholeFile(back), data);
    }
}

TEST(Compress, AcceptsSixtyFourKibibytesAndRefusesOneByteMoreWithoutLoadingTheLibrary) {
    ToolInstallation installation;
    const std::string input = installation.Path("data.bin");
    const std::string output = installation.Path("out.bin");

    // Exactly at the limit. The first number in the traced call follows the input size (100 in
    // TracedCalls, 0 for an empty input), so here it must read 65536.
    WriteWholeFile(input, RepetitiveData(65536));
    const ProcessResult accepted =
        installation.Run(CompressArguments(input, output, "0"), StandInSettings({}));
    EXPECT_EQ(accepted.status, 0) << accepted.out;
    EXPECT_NE(accepted.out.find(ConsoleText("[stand-in] LunarRecompress same-buffer 65536 65536 1 0\n")),
              std::string::npos)
        << accepted.out;

    // One byte over the limit, with an existing output that the refusal must leave as it was.
    WriteWholeFile(input, RepetitiveData(65537));
    WriteWholeFile(output, "keep me");
    const ProcessResult refused =
        installation.Run(CompressArguments(input, output, "0"), StandInSettings({}));
    // No trace lines appear at all, so the size is checked before the library is loaded and before
    // any report is printed.
    ExpectRun(refused, Header(input, output, "overwrite") + "File to compress is too large...\n", 1);
    EXPECT_EQ(ReadWholeFile(output), "keep me");
}

TEST(Compress, AnEmptyInputIsCompressedLikeAnyOther) {
    ToolInstallation installation;
    const std::string input = installation.Path("empty.bin");
    const std::string output = installation.Path("out.bin");
    WriteWholeFile(input, "");

    const ProcessResult result =
        installation.Run(CompressArguments(input, output, "0"), StandInSettings({}));

    const std::string block = ReadWholeFile(output);
    // Even an empty input reaches the library, called with a size of 0.
    EXPECT_NE(result.out.find(ConsoleText("[stand-in] LunarRecompress same-buffer 0 65536 1 0\n")),
              std::string::npos)
        << result.out;
    // Searched for rather than compared whole, because trace lines come before it. The compressed
    // size is taken from the file written.
    EXPECT_NE(result.out.find(ConsoleText(SizeReport(block.size(), 0) + "\nDone!\n")),
              std::string::npos)
        << result.out;
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(block, ReferenceBlock(""));
}

// Every way the command can fail, each with an existing output file that must survive it, and
// with the stand-in tracing its calls so that the order of unloading and printing shows.
TEST(Compress, EveryFailureLeavesTheOutputFileAsItWas) {
    // One failure: its label, which library the installation gets, the environment for the run,
    // whether the input file is written, and the builder of the expected output.
    struct FailureCase {
        const char* what;
        InstalledLibrary library;
        EnvironmentSettings settings;
        bool input_exists;
        // A plain function pointer; the lambdas below capture nothing, so they convert to it.
        std::string (*expected)(const std::string& input, const std::string& output);
    };
    const FailureCase cases[] = {
        {"missing input", InstalledLibrary::StandardName, StandInSettings({}), false,
         [](const std::string& input, const std::string& output) {
             // A missing input fails before the library is loaded, so no trace lines appear.
             return Header(input, output, "insert") + "Could not open file " + input +
                    " for reading.\n";
         }},
        {"no library", InstalledLibrary::None, StandInSettings({}), true,
         [](const std::string& input, const std::string& output) {
             // With no library installed the load fails, and nothing is traced.
             return Header(input, output, "insert") + "Could not load Lunar Compress.dll...\n";
         }},
        {"compression fails", InstalledLibrary::StandardName,
         StandInSettings({{"LUNAR_STANDIN_FAIL_CALL", "1"}}), true,
         [](const std::string& input, const std::string& output) {
             // The failure message comes after "unloaded", so the tool unloads the library before
             // reporting.
             return Header(input, output, "insert") + TracedCalls +
                    "\nEither recompression failed or the format isn't supported.\n";
         }},
        {"library returns more than it may write", InstalledLibrary::StandardName,
         StandInSettings({{"LUNAR_STANDIN_RESULT_SIZE", "70000"}}), true,
         [](const std::string& input, const std::string& output) {
             // 70000 exceeds the 65536 bytes the library may write. The tool must check the
             // returned size itself and write nothing.
             return Header(input, output, "insert") + TracedCalls +
                    "\nThe library returned 70000 bytes, more than the 65536 it may write; "
                    "nothing was written.\n";
         }},
    };
    for (const FailureCase& failure : cases) {
        SCOPED_TRACE(failure.what);
        // A fresh installation for each case, since the cases differ in the library installed.
        ToolInstallation installation(failure.library);
        const std::string input = installation.Path("data.bin");
        const std::string output = installation.Path("rom.bin");
        // 100 bytes, the size that TracedCalls expects in the traced call.
        if (failure.input_exists) WriteWholeFile(input, RepetitiveData(100));
        WriteWholeFile(output, "keep me");

        // Address "40" puts every case in insert mode, matching the "insert" in each expected
        // header.
        const ProcessResult result =
            installation.Run(CompressArguments(input, output, "40"), failure.settings);

        ExpectRun(result, failure.expected(input, output), 1);
        EXPECT_EQ(ReadWholeFile(output), "keep me");
    }
}

TEST(Compress, InsertModeNeedsAnExistingOutputFileAndCreatesNone) {
    ToolInstallation installation;
    const std::string input = installation.Path("data.bin");
    const std::string output = installation.Path("rom.bin");
    const std::string data = RepetitiveData(100);
    WriteWholeFile(input, data);

    // Insert mode into a file that does not exist.
    const ProcessResult result = installation.Run(CompressArguments(input, output, "40"));

    // Compression finishes and the sizes are printed before the output is opened. The open error
    // therefore follows the size report.
    ExpectRun(result,
              Header(input, output, "insert") + Report("    40") +
                  SizeReport(ReferenceBlock(data).size(), data.size()) + "Could not open file " +
                  output + " for writing.\n",
              1);
    // Insert mode must not create the output it failed to open.
    EXPECT_FALSE(FileExists(output));
}

// An input that opens and claims a size but cannot be read (a directory, on POSIX systems)
// must not compress whatever stale bytes the buffer holds.
TEST(Compress, RefusesAnInputThatCannotBeReadWhole) {
    if (TestingWindowsBuild()) GTEST_SKIP() << "Windows does not open a directory as a file";
    ToolInstallation installation;
    const std::string input = installation.Path("a-directory");
    const std::string output = installation.Path("out.bin");
    // A directory as the input path.
    ASSERT_EQ(mkdir(input.c_str(), 0755), 0);
    WriteWholeFile(output, "keep me");

    const ProcessResult result =
        installation.Run(CompressArguments(input, output, "0"), StandInSettings({}));

    // Refused right after the header, before any report, so the library is never loaded.
    ExpectRun(result,
              Header(input, output, "overwrite") + "Could not read file " + input + ".\n", 1);
    EXPECT_EQ(ReadWholeFile(output), "keep me");
}

// Only a regular file tells its size before it is read. A pipe, a FIFO or a device reports 0
// bytes, and so does a /proc file that still holds data: compressed as empty, each would put a
// one-byte block over the ROM's. Each is refused before the library is loaded.
TEST(Compress, RefusesInputsThatCannotBeReadWhole) {
    ToolInstallation installation;
    const std::string output = installation.Path("rom.bin");
    const std::string rom = NoiseData(0x200, 3);
    // The two refusals share their start and differ in this tail: one for inputs that are not
    // regular files, one for a regular file that reports 0 bytes.
    const std::string not_regular = " whole: it is not a regular file.\n";
    const std::string reports_zero = " whole: it reports 0 bytes but holds data.\n";

    // A pipe that holds data, and a FIFO with a writer, as a shell gives them.
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    // Four bytes left unread in the pipe, so its read end holds data when the tool sees it.
    ASSERT_EQ(write(pipe_ends[1], "data", 4), 4);
    const std::string fifo = installation.Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // Opened read-write, so the test holds a writer itself and the four bytes stay queued in the
    // FIFO for the tool to find.
    const int fifo_writer = open(fifo.c_str(), O_RDWR);
    ASSERT_GE(fifo_writer, 0);
    ASSERT_EQ(write(fifo_writer, "data", 4), 4);

    struct InputCase {
        std::string input;
        std::string refusal;
    };
    std::vector<InputCase> cases;
    // Under Windows only the NUL device is tried.
    if (TestingWindowsBuild()) {
        cases.push_back({"NUL", not_regular});
    } else {
        cases.push_back({"/dev/fd/" + std::to_string(pipe_ends[0]), not_regular});
        cases.push_back({fifo, not_regular});
        cases.push_back({"/dev/null", not_regular});
        cases.push_back({"/dev/zero", not_regular});
        // A regular file that reports a size of 0 yet has content, hence its own refusal message.
        cases.push_back({"/proc/self/status", reports_zero});
    }
    // Both modes: "0" overwrite and "40" insert.
    for (const char* address : {"0", "40"}) {
        for (const InputCase& c : cases) {
            SCOPED_TRACE(c.input + " at " + address);
            // The ROM is rewritten before each case, so every case starts from the same bytes.
            WriteWholeFile(output, rom);
            const ProcessResult result =
                installation.Run(CompressArguments(c.input, output, address), StandInSettings({}));
            ExpectRun(result,
                      Header(c.input, output, address[0] == '0' ? "overwrite" : "insert") +
                          "Could not read file " + c.input + c.refusal,
                      1);
            // SameBytes names the first differing byte instead of printing both 0x200-byte
            // buffers.
            EXPECT_TRUE(SameBytes(ReadWholeFile(output), rom));
        }
    }
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    close(fifo_writer);
}

// A write that fails for want of room, in both modes: on a full file system (under Wine, a full
// drive), where the output is left as it was, and into /dev/full.
TEST(Compress, ReportsAWriteThatDoesNotReachTheFile) {
    ToolInstallation installation;
    const std::string input = installation.Path("data.bin");
    WriteWholeFile(input, RepetitiveData(100));
    SmallFileSystem file_system;
    REQUIRE_SMALL_FILE_SYSTEM(file_system);
    // Whole blocks of the file system, so that growing the file needs a new one.
    const std::string rom = NoiseData(0x1000, 4);
    WriteWholeFile(file_system.Path("rom.bin"), rom);
    file_system.LeaveFree(0);
    std::vector<std::string> outputs = {file_system.ToolPath("rom.bin")};
    // /dev/full opens normally but fails every write for want of space.
    if (!TestingWindowsBuild()) outputs.push_back("/dev/full");

    for (const std::string& output : outputs) {
        // In insert mode at FF0 the block starts 16 bytes before the 0x1000-byte end. Any block
        // longer than that must grow the file into a new block of the file system.
        for (const char* address : {"0", "FF0"}) {
            SCOPED_TRACE(output + " at " + address);
            const ProcessResult result = installation.Run(CompressArguments(input, output, address));
            // Only the ending is checked, because the lines before it differ between the modes.
            EXPECT_TRUE(EndsWith(result.out, ConsoleText("Could not write to file " + output + ".\n")))
                << result.out;
            EXPECT_EQ(result.status, 1);
        }
    }
    // After all the runs, the ROM on the full file system is unchanged and no temporary file is
    // left beside it.
    EXPECT_TRUE(SameBytes(ReadWholeFile(file_system.Path("rom.bin")), rom));
    EXPECT_EQ(file_system.FileNames(), std::vector<std::string>{"rom.bin"});
}

}  // namespace
