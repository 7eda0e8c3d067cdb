// The stand-in library as the real tool meets it: found and bound through the real loader,
// refused when it is incomplete or not where the tool looks, and steered by its test controls.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tool_installation.h"

namespace {

// A small ROM image: filler, one block written out by hand in the stand-in's format at 0x10,
// then more filler that the block's end must not swallow.
const std::string BlockBytes("\x03" "abc" "\x85\x02\x00" "\x00", 8);
const std::string RomImage = std::string(16, '\xFF') + BlockBytes + std::string(8, '\xFF');
const std::string BlockData = "abcabcabcabc";

std::vector<std::string> DecompressArguments(const std::string& type1 = "1",
                                             const std::string& address = "10") {
    return {"-d", "-i", "rom.bin", "-o", "out.bin", "-a", address, "-t", type1, "-y", "0"};
}

const std::string Header = "Source File        rom.bin\nDestination File   out.bin\n\n";

const std::string Decompressed =
    "DLL Version          1.00\n"
    "Data Format             1\n"
    "Data Format 2           0\n"
    "Source Offset          10\n"
    "Compressed Size         8\n"
    "Uncompressed Size       C\n"
    "\nDone!\n";

const std::string NotLoaded = "Could not load Lunar Compress.dll...\n";

TEST(StandInEndToEnd, IsLoadedUnderEitherNameAndRefusedWhenIncompleteOrAbsent) {
    const struct {
        const char* name;
        InstalledLibrary library;
        std::string out;
    } cases[] = {
        {"as Lunar Compress", InstalledLibrary::StandardName, Header + Decompressed},
        {"as Lunar_Compress", InstalledLibrary::UnderscoreName, Header + Decompressed},
        {"lacking an export", InstalledLibrary::MissingExport, Header + NotLoaded},
        {"not installed", InstalledLibrary::None, Header + NotLoaded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolInstallation installation(c.library);
        WriteWholeFile(installation.Path("rom.bin"), RomImage);

        const ProcessResult result = installation.Run(DecompressArguments());

        EXPECT_EQ(result.out, ConsoleText(c.out));
        EXPECT_EQ(result.err, "");
        if (c.out == Header + Decompressed) {
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(ReadWholeFile(installation.Path("out.bin")), BlockData);
        } else {
            EXPECT_FALSE(FileExists(installation.Path("out.bin")));
        }
    }
}

TEST(StandInEndToEnd, LibraryInTheWorkingDirectoryAloneIsNotLoaded) {
    const ToolInstallation tool_without_library(InstalledLibrary::None);
    // Its directory holds the library (and a copy of the tool, which is not run).
    const ToolInstallation working_directory(InstalledLibrary::StandardName);
    WriteWholeFile(working_directory.Path("rom.bin"), RomImage);

    std::vector<std::string> command;
    const char* runner = std::getenv("BLOCKCODEC_TEST_RUNNER");
    if (runner != nullptr && runner[0] != '\0') {
        command.push_back(runner);
    }
    // The tool is the one file in its installation.
    command.push_back(
        std::filesystem::directory_iterator(tool_without_library.Directory())->path().string());
    const std::vector<std::string> arguments = DecompressArguments();
    command.insert(command.end(), arguments.begin(), arguments.end());

    const ProcessResult result = RunProcess(command, {}, working_directory.Directory());

    EXPECT_EQ(result.out, ConsoleText(Header + NotLoaded));
    EXPECT_FALSE(FileExists(working_directory.Path("out.bin")));
}

// A tool at the root of a drive, Q:\blockcodec.exe, has "Q:\" for its folder; "Q:" alone would
// name the current folder of drive Q and so put the current directory back into the search.
// Windows builds only: the test run maps a drive letter to an empty folder for this test
// (BLOCKCODEC_TEST_DRIVE, "Q:", and BLOCKCODEC_TEST_DRIVE_FOLDER, the folder behind it).
TEST(StandInEndToEnd, AtADriveRootOnlyTheLibraryBesideTheToolIsLoaded) {
    if (!TestingWindowsBuild()) {
        GTEST_SKIP() << "drive letters are Windows' own";
    }
    const char* drive = std::getenv("BLOCKCODEC_TEST_DRIVE");
    const char* drive_folder = std::getenv("BLOCKCODEC_TEST_DRIVE_FOLDER");
    ASSERT_TRUE(drive != nullptr && drive_folder != nullptr)
        << "BLOCKCODEC_TEST_DRIVE and BLOCKCODEC_TEST_DRIVE_FOLDER are not set";
    const std::filesystem::path root(drive_folder);
    ASSERT_TRUE(std::filesystem::is_empty(root)) << root;
    struct EmptiedAfterwards {
        const std::filesystem::path& root;
        ~EmptiedAfterwards() {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
            std::filesystem::create_directory(root, ignored);
        }
    } emptied_afterwards{root};

    // The drive's root holds the tool alone; the current directory, a folder on the same drive,
    // holds the library.
    const ToolInstallation installed;
    std::filesystem::path tool;
    std::filesystem::path library;
    for (const auto& entry : std::filesystem::directory_iterator(installed.Directory())) {
        (entry.path().stem() == "Lunar Compress" ? library : tool) = entry.path();
    }
    std::filesystem::copy_file(tool, root / tool.filename());
    const std::filesystem::path current = root / "current";
    std::filesystem::create_directory(current);
    std::filesystem::copy_file(library, current / library.filename());
    WriteWholeFile((current / "rom.bin").string(), RomImage);

    const char* runner = std::getenv("BLOCKCODEC_TEST_RUNNER");
    ASSERT_TRUE(runner != nullptr && runner[0] != '\0') << "BLOCKCODEC_TEST_RUNNER is not set";
    // Only with the current directory on the same drive does "Q:" name it.
    const std::string current_on_drive = std::string(drive) + "\\current";
    ASSERT_EQ(RunProcess({runner, "cmd", "/c", "cd"}, {}, current.string()).out,
              current_on_drive + "\r\n");

    std::vector<std::string> command = {runner,
                                        std::string(drive) + "\\" + tool.filename().string()};
    const std::vector<std::string> arguments = DecompressArguments();
    command.insert(command.end(), arguments.begin(), arguments.end());
    const EnvironmentSettings show_directory = {{"LUNAR_STANDIN_SHOW_DLL_DIRECTORY", "1"}};

    const ProcessResult from_current = RunProcess(command, show_directory, current.string());
    EXPECT_EQ(from_current.out, ConsoleText(Header + NotLoaded));
    EXPECT_FALSE(FileExists((current / "out.bin").string()));

    // Beside the tool it is loaded, and the folder that the search names in place of the
    // current directory is the drive's root.
    std::filesystem::rename(current / library.filename(), root / library.filename());
    const ProcessResult from_root = RunProcess(command, show_directory, current.string());
    const std::string root_line = "[stand-in] DLL directory: " + std::string(drive) + "\\\n";
    EXPECT_EQ(from_root.out, ConsoleText(Header + root_line + Decompressed));
    EXPECT_EQ(ReadWholeFile((current / "out.bin").string()), BlockData);
}

// The trace shows each call with its arguments, in its true place among the tool's own lines.
TEST(StandInEndToEnd, TraceShowsTheLoadEveryCallAndTheUnloadInOrder) {
    const ToolInstallation installation;
    WriteWholeFile(installation.Path("rom.bin"), RomImage);
    WriteWholeFile(installation.Path("data.bin"), BlockData);
    const EnvironmentSettings trace = {{"LUNAR_STANDIN_TRACE", "1"}};

    const ProcessResult decompress = installation.Run(DecompressArguments(), trace);
    EXPECT_EQ(decompress.out,
              ConsoleText(Header +
                          "[stand-in] loaded\n"
                          "[stand-in] LunarVersion\n"
                          "DLL Version          1.00\n"
                          "Data Format             1\n"
                          "Data Format 2           0\n"
                          "Source Offset          10\n"
                          "[stand-in] LunarOpenFile rom.bin 0\n"
                          "[stand-in] LunarDecompress 16 65536 1 0\n"
                          "[stand-in] LunarCloseFile\n"
                          "[stand-in] unloaded\n"
                          "Compressed Size         8\n"
                          "Uncompressed Size       C\n"
                          "\nDone!\n"));

    const ProcessResult compress = installation.Run(
        {"-c", "-i", "data.bin", "-o", "block.bin", "-a", "0", "-t", "1", "-y", "0"}, trace);
    EXPECT_EQ(compress.out,
              ConsoleText("Source File        data.bin\n"
                          "Destination File   block.bin (overwrite)\n"
                          "\n"
                          "[stand-in] loaded\n"
                          "[stand-in] LunarVersion\n"
                          "DLL Version          1.00\n"
                          "Data Format             1\n"
                          "Data Format 2           0\n"
                          "Destination Offset      0\n"
                          "[stand-in] LunarRecompress same-buffer 12 65536 1 0\n"
                          "[stand-in] LunarCloseFile\n"
                          "[stand-in] unloaded\n"
                          "Compressed Size         8\n"
                          "Uncompressed Size       C\n"
                          "\nDone!\n"));
    EXPECT_EQ(ReadWholeFile(installation.Path("block.bin")), BlockBytes);
}

TEST(StandInEndToEnd, TestControlsSteerTheCalls) {
    const struct {
        const char* name;
        EnvironmentSettings environment;
        std::string type1;
        std::string address;
        std::string expected_line;
    } cases[] = {
        {"another version", {{"LUNAR_STANDIN_VERSION", "181"}}, "1", "10",
         "DLL Version          1.81\n"},
        {"a failed open", {{"LUNAR_STANDIN_FAIL_OPEN", "1"}}, "1", "10",
         "Could not open file rom.bin for reading.\n"},
        {"a failed call", {{"LUNAR_STANDIN_FAIL_CALL", "1"}}, "1", "10",
         "\nEither decompression failed, the format isn't supported, or the compressed "
         "structure has a size of 0.\n"},
        {"a format it does not know", {}, "2", "10",
         "\nEither decompression failed, the format isn't supported, or the compressed "
         "structure has a size of 0.\n"},
        // The block is still decoded and its end reported; only the size returned changes.
        {"another result size", {{"LUNAR_STANDIN_RESULT_SIZE", "5"}}, "1", "10",
         "Compressed Size         8\nUncompressed Size       5\n"},
        // Past the end of the file no block decodes: the forced result reports an empty one.
        {"another result size with no block", {{"LUNAR_STANDIN_RESULT_SIZE", "5"}}, "1", "40",
         "Compressed Size         0\nUncompressed Size       5\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolInstallation installation;
        WriteWholeFile(installation.Path("rom.bin"), RomImage);
        const ProcessResult result =
            installation.Run(DecompressArguments(c.type1, c.address), c.environment);

        EXPECT_NE(result.out.find(ConsoleText(c.expected_line)), std::string::npos) << result.out;
    }

    const ToolInstallation installation;
    WriteWholeFile(installation.Path("data.bin"), BlockData);
    const ProcessResult refused = installation.Run(
        {"-c", "-i", "data.bin", "-o", "block.bin", "-a", "0", "-t", "1", "-y", "0"},
        {{"LUNAR_STANDIN_FAIL_CALL", "1"}});
    EXPECT_NE(refused.out.find(ConsoleText(
                  "\nEither recompression failed or the format isn't supported.\n")),
              std::string::npos)
        << refused.out;
}

// The largest block there is, compressed in place in the tool's own buffer and inserted into a
// ROM image, comes back out byte for byte.
TEST(StandInEndToEnd, FullBlockRoundTripsThroughTheTool) {
    const ToolInstallation installation;
    std::string data;
    for (int line = 0; data.size() < 65536; ++line) {
        data += "Line " + std::to_string(line % 97) + ": the same few words again and again.\n";
    }
    data.resize(65536);
    WriteWholeFile(installation.Path("data.bin"), data);
    const std::string filler(0x1F0, '\xFF');
    WriteWholeFile(installation.Path("rom.bin"), filler);

    const ProcessResult compress = installation.Run(
        {"-c", "-i", "data.bin", "-o", "rom.bin", "-a", "1F0", "-t", "1", "-y", "0"});
    ASSERT_EQ(compress.status, 0) << compress.out;
    const std::string rom = ReadWholeFile(installation.Path("rom.bin"));
    ASSERT_GT(rom.size(), filler.size());
    EXPECT_EQ(rom.substr(0, filler.size()), filler);
    EXPECT_LT(rom.size() - filler.size(), data.size() / 10);

    const ProcessResult decompress = installation.Run(
        {"-d", "-i", "rom.bin", "-o", "out.bin", "-a", "1F0", "-t", "1", "-y", "0"});
    ASSERT_EQ(decompress.status, 0) << decompress.out;
    EXPECT_EQ(ReadWholeFile(installation.Path("out.bin")), data);
}

// examples/README.md shows this run and its output; the committed example must still give it.
TEST(StandInEndToEnd, ExampleDecompressesAsItsReadmeShows) {
    const ToolInstallation installation;
    std::filesystem::create_directory(installation.Path("examples"));
    std::filesystem::copy_file(BLOCKCODEC_EXAMPLES_DIR "/rom.bin",
                               installation.Path("examples/rom.bin"));

    const ProcessResult result = installation.Run(
        {"-d", "-i", "examples/rom.bin", "-o", "block.bin", "-a", "1F0", "-t", "1", "-y", "0"});

    EXPECT_EQ(result.out, ConsoleText("Source File        examples/rom.bin\n"
                                      "Destination File   block.bin\n"
                                      "\n"
                                      "DLL Version          1.00\n"
                                      "Data Format             1\n"
                                      "Data Format 2           0\n"
                                      "Source Offset         1F0\n"
                                      "Compressed Size        A0\n"
                                      "Uncompressed Size     3E8\n"
                                      "\n"
                                      "Done!\n"));
    const std::string text = ReadWholeFile(installation.Path("block.bin"));
    EXPECT_EQ(text.substr(0, 57), "Verse 1: the ROM keeps its text in one compressed block.\n");
}

}  // namespace
