// The decompress command, run as a user runs it: the real tool, the stand-in library beside it.

#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_test_support.h"
#include "small_file_system.h"

namespace {

// The block's place in the input file. It is passed as the default address "100" and traced in
// decimal as 256.
constexpr uint32_t BlockOffset = 0x100;

// A file with filler before the block and other data after it, as a ROM image holds one.
struct CompressedBlockFile {
    // The whole file is written at construction: 0x100 bytes of 0xEE, the block, then 64 noise
    // bytes, so decompression must stop at the block's own end. The default payload of 3000 bytes
    // is printed as BB8.
    explicit CompressedBlockFile(const ToolInstallation& installation,
                                 const std::string& payload_data = RepetitiveData(3000))
        : payload(payload_data),
          block(CompressWithTool(installation, payload)),
          path(installation.Path("rom.bin")) {
        WriteWholeFile(path, std::string(BlockOffset, '\xEE') + block + NoiseData(64));
    }
    // Members are initialized in declaration order. `block` is compressed from `payload`, so
    // `payload` must stay declared first.
    std::string payload;
    std::string block;
    std::string path;
};

// The default address "100" is BlockOffset in hex.
std::vector<std::string> DecompressArguments(const std::string& input, const std::string& output,
                                             const std::string& address = "100") {
    return {"-d", "-i", input, "-o", output, "-a", address, "-t", CodecType1, "-y", CodecType2};
}

// Unlike the compress header, the destination line carries no mode.
std::string Header(const std::string& input, const std::string& output) {
    return "Source File        " + input + "\nDestination File   " + output + "\n\n";
}

// The library's report of the stand-in with its default version, for a block at 0x100.
const std::string Report =
    "DLL Version          1.00\n"
    "Data Format             1\n"
    "Data Format 2           0\n"
    "Source Offset         100\n";

// The same, with the stand-in tracing its load and the version call before it.
const std::string TracedReport = "[stand-in] loaded\n[stand-in] LunarVersion\n" + Report;

// The traced calls from the open of the input to the unload, when the open succeeds.
std::string TracedCalls(const std::string& input) {
    // The open is traced with the input path, then the decompress call with the offset in decimal
    // (256) and the output limit 65536.
    return "[stand-in] LunarOpenFile " + input + " 0\n"
           "[stand-in] LunarDecompress 256 65536 1 0\n"
           "[stand-in] LunarCloseFile\n"
           "[stand-in] unloaded\n";
}

TEST(Decompress, WritesTheBlockIntoANewFileAndReportsBothSizes) {
    ToolInstallation installation;
    const CompressedBlockFile rom(installation);
    const std::string output = installation.Path("out.bin");

    const ProcessResult result = installation.Run(DecompressArguments(rom.path, output));

    // "BB8" is 3000, the default payload's size, in Hex6's padded form.
    ExpectRun(result,
              Header(rom.path, output) +
                  "DLL Version          1.00\n"
                  "Data Format             1\n"
                  "Data Format 2           0\n"
                  "Source Offset         100\n"
                  "Compressed Size    " + Hex6(static_cast<uint32_t>(rom.block.size())) + "\n"
                  "Uncompressed Size     BB8\n"
                  "\nDone!\n",
              0);
    EXPECT_EQ(ReadWholeFile(output), rom.payload);
}

TEST(Decompress, EmptiesAnExistingLongerOutputFile) {
    ToolInstallation installation;
    // A 10-byte payload against a 5000-byte old output, so the output must be truncated, not
    // overwritten at its start.
    const CompressedBlockFile rom(installation, RepetitiveData(10));
    const std::string output = installation.Path("out.bin");
    WriteWholeFile(output, NoiseData(5000));

    EXPECT_EQ(installation.Run(DecompressArguments(rom.path, output)).status, 0);
    EXPECT_EQ(ReadWholeFile(output), rom.payload);
}

TEST(Decompress, CallsTheLibraryInOrderAndUnloadsItBeforeWriting) {
    ToolInstallation installation;
    const CompressedBlockFile rom(installation);
    const std::string output = installation.Path("out.bin");

    const ProcessResult result =
        installation.Run(DecompressArguments(rom.path, output), StandInSettings({}));

    // The sizes and "Done!" follow "unloaded", so the library is unloaded before the output is
    // written.
    ExpectRun(result,
              Header(rom.path, output) + TracedReport + TracedCalls(rom.path) +
                  SizeReport(rom.block.size(), rom.payload.size()) + "\nDone!\n",
              0);
}

// Every way the command can fail, each with an existing output file that must survive it, and
// with the stand-in tracing its calls so that the order of unloading and printing shows.
TEST(Decompress, EveryFailureLeavesTheOutputFileAsItWas) {
    // Like the compress cases, without an input flag: every case here writes its input.
    struct FailureCase {
        const char* what;
        InstalledLibrary library;
        EnvironmentSettings settings;
        std::string (*expected)(const std::string& input, const std::string& output);
    };
    const FailureCase cases[] = {
        {"no library", InstalledLibrary::None, StandInSettings({}),
         [](const std::string& input, const std::string& output) {
             return Header(input, output) + "Could not load Lunar Compress.dll...\n";
         }},
        {"library lacks an export", InstalledLibrary::MissingExport, StandInSettings({}),
         [](const std::string& input, const std::string& output) {
             // The library loads but lacks a needed export. It is unloaded with no version call,
             // and the message is the same as for no library.
             return Header(input, output) + "[stand-in] loaded\n[stand-in] unloaded\n" +
                    "Could not load Lunar Compress.dll...\n";
         }},
        {"library cannot open the input", InstalledLibrary::StandardName,
         StandInSettings({{"LUNAR_STANDIN_FAIL_OPEN", "1"}}),
         [](const std::string& input, const std::string& output) {
             // Here "unloaded" follows the error message, unlike the failures traced later in the
             // run.
             return Header(input, output) + TracedReport + "[stand-in] LunarOpenFile " + input +
                    " 0\n" + "Could not open file " + input + " for reading.\n" +
                    "[stand-in] unloaded\n";
         }},
        {"decompression fails", InstalledLibrary::StandardName,
         StandInSettings({{"LUNAR_STANDIN_FAIL_CALL", "1"}}),
         [](const std::string& input, const std::string& output) {
             return Header(input, output) + TracedReport + TracedCalls(input) +
                    "\nEither decompression failed, the format isn't supported, or the "
                    "compressed structure has a size of 0.\n";
         }},
        {"library returns more than it may write", InstalledLibrary::StandardName,
         StandInSettings({{"LUNAR_STANDIN_RESULT_SIZE", "65537"}}),
         [](const std::string& input, const std::string& output) {
             // 65537 is one byte over the limit. The size check must catch even that.
             return Header(input, output) + TracedReport + TracedCalls(input) +
                    "\nThe library returned 65537 bytes, more than the 65536 it may write; "
                    "nothing was written.\n";
         }},
    };
    for (const FailureCase& failure : cases) {
        SCOPED_TRACE(failure.what);
        ToolInstallation installation(failure.library);
        const std::string input = installation.Path("rom.bin");
        const std::string output = installation.Path("out.bin");
        // The block comes from a separate installation with a library, so the input is valid even
        // in the case without one.
        WriteWholeFile(input, std::string(BlockOffset, '\xEE') + ReferenceBlock(RepetitiveData(100)));
        WriteWholeFile(output, "keep me");

        const ProcessResult result =
            installation.Run(DecompressArguments(input, output), failure.settings);

        ExpectRun(result, failure.expected(input, output), 1);
        EXPECT_EQ(ReadWholeFile(output), "keep me");
    }
}

TEST(Decompress, AnEmptyBlockIsAFailureAndCreatesNoOutput) {
    ToolInstallation installation;
    // The tool's own block for an empty input.
    const std::string block = CompressWithTool(installation, "");
    const std::string input = installation.Path("rom.bin");
    const std::string output = installation.Path("out.bin");
    WriteWholeFile(input, std::string(BlockOffset, '\0') + block);

    const ProcessResult result = installation.Run(DecompressArguments(input, output));

    // Decompressing it yields 0 bytes, which the tool treats as a failure: no sizes are printed.
    EXPECT_EQ(result.out, ConsoleText(Header(input, output) + Report +
                                      "\nEither decompression failed, the format isn't supported, "
                                      "or the compressed structure has a size of 0.\n"));
    EXPECT_EQ(result.status, 1);
    // A failed decompression leaves no output file behind.
    EXPECT_FALSE(FileExists(output));
}

TEST(Decompress, ReportsAnOutputFileThatCannotBeOpenedAfterTheSizes) {
    ToolInstallation installation;
    const CompressedBlockFile rom(installation);
    // The parent directory does not exist, so opening the output fails.
    const std::string output = installation.Path("no-such-directory/out.bin");

    const ProcessResult result = installation.Run(DecompressArguments(rom.path, output));

    // The sizes are printed before the output is opened.
    ExpectRun(result,
              Header(rom.path, output) + Report +
                  SizeReport(rom.block.size(), rom.payload.size()) + "Could not open file " +
                  output + " for writing.\n",
              1);
}

// A write that fails for want of room: on a full file system (under Wine, a full drive), and
// into /dev/full.
TEST(Decompress, ReportsAWriteThatDoesNotReachTheFile) {
    ToolInstallation installation;
    const CompressedBlockFile rom(installation);
    SmallFileSystem file_system;
    REQUIRE_SMALL_FILE_SYSTEM(file_system);
    file_system.LeaveFree(0);
    std::vector<std::string> outputs = {file_system.ToolPath("out.bin")};
    if (!TestingWindowsBuild()) outputs.push_back("/dev/full");

    for (const std::string& output : outputs) {
        SCOPED_TRACE(output);
        const ProcessResult result = installation.Run(DecompressArguments(rom.path, output));

        // The size report still ends in BB8, and the write failure is the last line after it.
        EXPECT_TRUE(EndsWith(result.out, ConsoleText("Uncompressed Size     BB8\nCould not write to file " +
                                                     output + ".\n")))
            << result.out;
        EXPECT_EQ(result.status, 1);
    }
    // Neither a partial output nor a temporary file is left on the full file system.
    EXPECT_EQ(file_system.FileNames(), std::vector<std::string>()) << "no output, no temporary file";
}

// The version number, the selectors and the offset as the report shows them; the stand-in
// refuses to open the input so that the run ends right after the report.
TEST(Decompress, ReportShowsTheVersionSelectorsAndOffsetAsRead) {
    struct ReportCase {
        const char* version;
        const char* address;
        const char* type1;
        const char* type2;
        const char* report;
    };
    // How the tool reads its arguments. The address is hex of either case, a "0x" prefix and
    // leading space are accepted, and parsing stops at the first non-digit (" 12zz" gives 12). The
    // selectors detect their base ("0x10" and octal "020" both give 16, "12zz" gives 12). The
    // version shows as hundredths (181 gives 1.81, 12345 gives 123.45). Values too wide for their
    // column push it wider.
    const ReportCase cases[] = {
        {"181", "1f", "1", "0",
         "DLL Version          1.81\nData Format             1\nData Format 2           0\n"
         "Source Offset          1F\n"},
        {"5", "1F", "-1", "0x10",
         "DLL Version          0.05\nData Format            -1\nData Format 2          16\n"
         "Source Offset          1F\n"},
        {"100", "0x1F", "020", "12zz",
         "DLL Version          1.00\nData Format            16\nData Format 2          12\n"
         "Source Offset          1F\n"},
        {"12345", " 12zz", "2147483647", "-2147483648",
         "DLL Version         123.45\nData Format        2147483647\nData Format 2      -2147483648\n"
         "Source Offset          12\n"},
        {"7", "FFFFFFFF", "0", "0",
         "DLL Version          0.07\nData Format             0\nData Format 2           0\n"
         "Source Offset      FFFFFFFF\n"},
    };
    ToolInstallation installation;
    const std::string input = installation.Path("rom.bin");
    const std::string output = installation.Path("out.bin");
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.report);
        // The input file is never created. The report comes before the failing open, so it prints
        // anyway.
        const ProcessResult result = installation.Run(
            {"-d", "-i", input, "-o", output, "-a", c.address, "-t", c.type1, "-y", c.type2},
            {{"LUNAR_STANDIN_VERSION", c.version}, {"LUNAR_STANDIN_FAIL_OPEN", "1"}});
        ExpectRun(result,
                  Header(input, output) + c.report + "Could not open file " + input +
                      " for reading.\n",
                  1);
    }
}

}  // namespace
