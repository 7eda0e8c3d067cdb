// The checks that both commands make of their arguments before they print or open anything.

#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_test_support.h"

namespace {

struct Arguments {
    std::string input;
    std::string output;
    std::string address = "10";
    std::string type1 = CodecType1;
    std::string type2 = CodecType2;
};

std::vector<std::string> CommandLine(const char* command, const Arguments& arguments) {
    return {command, "-i", arguments.input, "-o", arguments.output, "-a", arguments.address,
            "-t", arguments.type1, "-y", arguments.type2};
}

// Refusals that end the run before anything else is printed, for both commands alike.
TEST(CommandChecks, RefuseBadArgumentsBeforeDoingAnything) {
    ToolInstallation installation;
    const std::string input = installation.Path("in.bin");
    const std::string output = installation.Path("out.bin");
    WriteWholeFile(input, RepetitiveData(100));
    WriteWholeFile(output, "keep me");
    const std::string long_name = installation.Path(std::string(600, 'n'));
    // The first length that does not fit the 512-character path buffer with its terminator.
    std::string first_too_long = installation.Path("");
    first_too_long += std::string(512 - first_too_long.size(), 'n');
    // With no file behind the name, only the comparison of the names can refuse it.
    const std::string missing = installation.Path("missing.bin");

    struct RefusalCase {
        Arguments arguments;
        std::string expected;
    };
    const RefusalCase cases[] = {
        {{input, input}, "File names are identical...bad idea!\n"},
        {{missing, missing}, "File names are identical...bad idea!\n"},
        {{long_name, output}, "Input file name is longer than 511 characters.\n"},
        {{input, long_name}, "Output file name is longer than 511 characters.\n"},
        {{first_too_long, output}, "Input file name is longer than 511 characters.\n"},
        {{input, first_too_long}, "Output file name is longer than 511 characters.\n"},
        {{input, output, "zz"},
         "Invalid --address \"zz\": a hexadecimal number of at most 32 bits is expected.\n"},
        {{input, output, ""},
         "Invalid --address \"\": a hexadecimal number of at most 32 bits is expected.\n"},
        {{input, output, "100000000"},
         "Invalid --address \"100000000\": a hexadecimal number of at most 32 bits is expected.\n"},
        {{input, output, "10", "one"},
         "Invalid --type1 \"one\": a 32-bit integer (decimal, 0x hexadecimal or 0 octal) is "
         "expected.\n"},
        {{input, output, "10", "1", "2147483648"},
         "Invalid --type2 \"2147483648\": a 32-bit integer (decimal, 0x hexadecimal or 0 octal) "
         "is expected.\n"},
    };
    for (const char* command : {"-c", "-d"}) {
        for (const RefusalCase& refusal : cases) {
            SCOPED_TRACE(std::string(command) + " " + refusal.expected);
            const ProcessResult result =
                installation.Run(CommandLine(command, refusal.arguments), StandInSettings({}));
            ExpectRun(result, refusal.expected, 1);
        }
    }
    EXPECT_EQ(ReadWholeFile(input), RepetitiveData(100));
    EXPECT_EQ(ReadWholeFile(output), "keep me");
    EXPECT_FALSE(FileExists(missing));
}

// The longest path that fits its buffer is used whole; one character more is refused above.
TEST(CommandChecks, AcceptPathsOfFiveHundredElevenCharacters) {
    ToolInstallation installation(InstalledLibrary::None);
    std::string input = installation.Path("");
    input += std::string(511 - input.size(), 'i');
    const std::string output = installation.Path("out.bin");

    const ProcessResult result = installation.Run(CommandLine("-d", {input, output}));

    ExpectRun(result,
              "Source File        " + input + "\nDestination File   " + output +
                  "\n\nCould not load Lunar Compress.dll...\n",
              1);
}

// Two names of one file would have the command overwrite its own input; two files that only
// look alike must still pass.
TEST(CommandChecks, RefuseTwoNamesOfOneFileAndPassDistinctFiles) {
    ToolInstallation installation(InstalledLibrary::None);
    const std::string original = installation.Path("a.bin");
    const std::string hard_link = installation.Path("hard-link.bin");
    const std::string symbolic_link = installation.Path("symbolic-link.bin");
    const std::string other = installation.Path("A.bin");
    WriteWholeFile(original, RepetitiveData(100));
    ASSERT_EQ(link(original.c_str(), hard_link.c_str()), 0);
    ASSERT_EQ(symlink(original.c_str(), symbolic_link.c_str()), 0);

    struct SameFileCase {
        std::string input;
        std::string output;
        bool same;
    };
    std::vector<SameFileCase> cases = {
        {original, installation.Directory() + "/./a.bin", true},
        {installation.Directory() + "/../" +
             installation.Directory().substr(installation.Directory().rfind('/') + 1) + "/a.bin",
         original, true},
        {original, installation.Path("missing.bin"), false},
        {installation.Path("missing.bin"), original, false},
        {original, hard_link, true},
        {symbolic_link, original, true},
    };
    // Names that differ in letter case only are two files where names keep their case; where
    // they do not (Windows), they are one file and refused like the others.
    if (!TestingWindowsBuild()) {
        WriteWholeFile(other, "another file");
        cases.push_back({original, other, false});
    }
    for (const char* command : {"-c", "-d"}) {
        for (const SameFileCase& c : cases) {
            SCOPED_TRACE(std::string(command) + " " + c.input + " " + c.output);
            const ProcessResult result = installation.Run(CommandLine(command, {c.input, c.output}));
            if (c.same) {
                ExpectRun(result, "File names are identical...bad idea!\n", 1);
            } else {
                EXPECT_EQ(result.out.find("File names are identical"), std::string::npos)
                    << result.out;
            }
        }
    }
    EXPECT_EQ(ReadWholeFile(original), RepetitiveData(100));
}

}  // namespace
