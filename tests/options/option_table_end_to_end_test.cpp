// The command line as a user meets it: the real tool is run once per case, and everything it
// writes to standard output and standard error, and its exit status, must match exactly.
//
// To see which command a case reached without leaning on a command's whole report, the tool
// is installed without any library and is given an input file that does not exist: each
// command then stops early with lines of its own (see CompressRan and DecompressRan).

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tool_installation.h"

namespace {

const std::string kOptionTable =
    "Allowed options:\n"
    "  --help                produce help message\n"
    "  -d [ --decompress ]   Decompress from\n"
    "  -c [ --compress ]     Compress file\n"
    "  -i [ --input ] arg    Input file\n"
    "  -o [ --output ] arg   Output file\n"
    "  -a [ --address ] arg  File offset\n"
    "  -t [ --type1 ] arg    Compression type 1\n"
    "  -y [ --type2 ] arg    Compression type 2\n";

struct ConsoleOutcome {
    std::string out;
    std::string err;
    int status;
};

ConsoleOutcome OptionError(const std::string& message) {
    return {"", "ERROR: " + message + "\n\n" + kOptionTable + "\n", 1};
}

ConsoleOutcome HelpText() { return {kOptionTable + "\n", "", 1}; }

ConsoleOutcome NothingAtAll() { return {"", "", 0}; }

// The decompress command got as far as loading the library, which is not installed.
ConsoleOutcome DecompressRan(const std::string& input, const std::string& output) {
    return {"Source File        " + input + "\n"
            "Destination File   " + output + "\n"
            "\n"
            "Could not load Lunar Compress.dll...\n",
            "", 1};
}

// The compress command (address 0) got as far as reading its input, which does not exist.
ConsoleOutcome CompressRan(const std::string& input, const std::string& output) {
    return {"Source File        " + input + "\n"
            "Destination File   " + output + " (overwrite)\n"
            "\n"
            "Could not open file " + input + " for reading.\n",
            "", 1};
}

struct OptionCase {
    const char* name;
    std::vector<std::string> arguments;
    ConsoleOutcome expected;
};

void PrintTo(const OptionCase& option_case, std::ostream* stream) {
    *stream << "blockcodec";
    for (const std::string& argument : option_case.arguments) {
        *stream << " '" << argument << "'";
    }
}

const OptionCase kCases[] = {
    // Help: the required options are checked first, so help alone is an option error.
    {"HelpAlone", {"--help"}, OptionError("the option '--address' is required but missing")},
    {"HelpWithAllFive",
     {"--help", "-i", "in.bin", "-o", "out.bin", "-a", "0", "-t", "0", "-y", "0"},
     HelpText()},
    {"HelpWithCompress",
     {"--help", "-c", "-i", "in.bin", "-o", "out.bin", "-a", "0", "-t", "0", "-y", "0"},
     HelpText()},
    {"HelpWithDecompress",
     {"-d", "-i", "in.bin", "-o", "out.bin", "-a", "0", "-t", "0", "-y", "0", "--help"},
     HelpText()},
    {"HelpWithBothCommandSwitches",
     {"-cd", "-i", "in.bin", "-o", "out.bin", "-a", "0", "-t", "0", "-y", "0", "--help"},
     HelpText()},
    {"HelpWithAnUnknownOption",
     {"--help", "-i", "in.bin", "-o", "out.bin", "-a", "0", "-t", "0", "-y", "0", "--bogus"},
     OptionError("unrecognised option '--bogus'")},

    // No command switch: nothing to do, and nothing said.
    {"AllFiveAndNoSwitch",
     {"-i", "in.bin", "-o", "out.bin", "-a", "0", "-t", "0", "-y", "0"},
     NothingAtAll()},

    // Dispatch: compress wins over decompress, however they are written.
    {"Decompress",
     {"-d", "-i", "in.bin", "-o", "out.bin", "-a", "0", "-t", "0", "-y", "0"},
     DecompressRan("in.bin", "out.bin")},
    {"Compress",
     {"-c", "-i", "in.bin", "-o", "out.bin", "-a", "0", "-t", "0", "-y", "0"},
     CompressRan("in.bin", "out.bin")},
    {"CompressThenDecompress",
     {"-c", "-d", "-i", "in.bin", "-o", "out.bin", "-a", "0", "-t", "0", "-y", "0"},
     CompressRan("in.bin", "out.bin")},
    {"DecompressThenCompress",
     {"--decompress", "-i", "in.bin", "-o", "out.bin", "-a", "0", "-t", "0", "-y", "0",
      "--compress"},
     CompressRan("in.bin", "out.bin")},
    {"CompressAndDecompressJoined",
     {"-cd", "-i", "in.bin", "-o", "out.bin", "-a", "0", "-t", "0", "-y", "0"},
     CompressRan("in.bin", "out.bin")},
    {"DecompressAndCompressJoined",
     {"-dc", "-i", "in.bin", "-o", "out.bin", "-a", "0", "-t", "0", "-y", "0"},
     CompressRan("in.bin", "out.bin")},

    // Missing required options: the first absent one in the order address, input, output,
    // type1, type2 is named.
    {"NoArgumentsAtAll", {}, OptionError("the option '--address' is required but missing")},
    {"OnlyInputAndType2",
     {"-d", "-i", "in.bin", "-y", "0"},
     OptionError("the option '--address' is required but missing")},
    {"OnlyAddress",
     {"-d", "-a", "0"},
     OptionError("the option '--input' is required but missing")},
    {"OnlyAddressAndInput",
     {"-d", "-a", "0", "-i", "in.bin"},
     OptionError("the option '--output' is required but missing")},
    {"AllButType1",
     {"-d", "-i", "in.bin", "-o", "out.bin", "-a", "0", "-y", "0"},
     OptionError("the option '--type1' is required but missing")},
    {"AllButType2",
     {"-d", "-i", "in.bin", "-o", "out.bin", "-a", "0", "-t", "0"},
     OptionError("the option '--type2' is required but missing")},

    // An empty word is an argument like any other.
    {"EmptyWordAfterShortName",
     {"-d", "-i", "", "-o", "out.bin", "-a", "0", "-t", "0", "-y", "0"},
     DecompressRan("", "out.bin")},
    {"EmptyWordAfterLongName",
     {"-d", "--input", "", "-o", "out.bin", "-a", "0", "-t", "0", "-y", "0"},
     DecompressRan("", "out.bin")},

    // Errors of the parser, reported before any command could run.
    {"UnknownLongOption",
     {"-c", "-i", "in.bin", "-o", "out.bin", "-a", "0", "-t", "0", "-y", "0", "--bogus"},
     OptionError("unrecognised option '--bogus'")},
    {"UnknownShortOption",
     {"-c", "-x", "-i", "in.bin", "-o", "out.bin", "-a", "0", "-t", "0", "-y", "0"},
     OptionError("unrecognised option '-x'")},
    {"LongNameInAnotherCase",
     {"-c", "--Input", "in.bin", "-o", "out.bin", "-a", "0", "-t", "0", "-y", "0"},
     OptionError("unrecognised option '--Input'")},
    {"AmbiguousAbbreviation",
     {"-c", "-i", "in.bin", "-o", "out.bin", "-a", "0", "--type", "0", "-y", "0"},
     OptionError("option '--type' is ambiguous and matches '--type1', and '--type2'")},
    {"ShortOptionWithoutItsArgumentAtTheEnd",
     {"-c", "-i", "in.bin", "-o", "out.bin", "-a", "0", "-t", "0", "-y"},
     OptionError("the required argument for option '--type2' is missing")},
    {"LongOptionWithoutItsArgumentAtTheEnd",
     {"-c", "-o", "out.bin", "-a", "0", "-t", "0", "-y", "0", "--input"},
     OptionError("the required argument for option '--input' is missing")},
    {"SwitchWithAnArgument",
     {"--compress=yes", "-i", "in.bin", "-o", "out.bin", "-a", "0", "-t", "0", "-y", "0"},
     OptionError("option '--compress' does not take any arguments")},
    {"InputTwice",
     {"-c", "-i", "in.bin", "-i", "other.bin", "-o", "out.bin", "-a", "0", "-t", "0", "-y", "0"},
     OptionError("option '--input' cannot be specified more than once")},
    {"InputTwiceByBothNamesWithOneValue",
     {"-c", "-i", "in.bin", "--input", "in.bin", "-o", "out.bin", "-a", "0", "-t", "0", "-y",
      "0"},
     OptionError("option '--input' cannot be specified more than once")},

    {"CompressSwitchTwice",
     {"-c", "-d", "-c", "-i", "in.bin", "-o", "out.bin", "-a", "0", "-t", "0", "-y", "0"},
     OptionError("option '--compress' cannot be specified more than once")},

    // Abbreviations of long names.
    {"CompAbbreviatesCompress",
     {"--comp", "-i", "in.bin", "-o", "out.bin", "-a", "0", "-t", "0", "-y", "0"},
     CompressRan("in.bin", "out.bin")},
    {"InAbbreviatesInput",
     {"-d", "--in", "in.bin", "-o", "out.bin", "-a", "0", "-t", "0", "-y", "0"},
     DecompressRan("in.bin", "out.bin")},

    // The four ways of giving an option its argument.
    {"ArgumentAfterLongName",
     {"-d", "--input", "source.bin", "-o", "out.bin", "-a", "0", "-t", "0", "-y", "0"},
     DecompressRan("source.bin", "out.bin")},
    {"ArgumentJoinedToLongNameByEquals",
     {"-d", "--input=source.bin", "-o", "out.bin", "-a", "0", "-t", "0", "-y", "0"},
     DecompressRan("source.bin", "out.bin")},
    {"ArgumentAfterShortName",
     {"-d", "-i", "source.bin", "-o", "out.bin", "-a", "0", "-t", "0", "-y", "0"},
     DecompressRan("source.bin", "out.bin")},
    {"ArgumentJoinedToShortName",
     {"-d", "-isource.bin", "-o", "out.bin", "-a", "0", "-t", "0", "-y", "0"},
     DecompressRan("source.bin", "out.bin")},

    // Words that belong to no option are ignored, and so is everything after "--".
    {"PositionalWords",
     {"first", "-d", "-i", "in.bin", "-o", "out.bin", "second", "-a", "0", "-t", "0", "-y", "0",
      "third"},
     DecompressRan("in.bin", "out.bin")},
    {"PositionalWordsAndNoSwitch",
     {"-i", "in.bin", "-o", "out.bin", "-a", "0", "-t", "0", "-y", "0", "stray"},
     NothingAtAll()},
    {"SlashDoesNotIntroduceAnOption",
     {"-d", "-i", "in.bin", "-o", "out.bin", "-a", "0", "-t", "0", "-y", "0", "/c"},
     DecompressRan("in.bin", "out.bin")},
    {"SwitchesAfterDoubleDash",
     {"-d", "-i", "in.bin", "-o", "out.bin", "-a", "0", "-t", "0", "-y", "0", "--", "-c",
      "--bogus", "--help"},
     DecompressRan("in.bin", "out.bin")},
    {"RequiredOptionsAfterDoubleDash",
     {"-d", "-i", "in.bin", "-o", "out.bin", "--", "-a", "0", "-t", "0", "-y", "0"},
     OptionError("the option '--address' is required but missing")},
};

class OptionTableEndToEndTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionTableEndToEndTest, WritesAndExitsExactlyAsExpected) {
    const OptionCase& option_case = GetParam();
    const ToolInstallation installation(InstalledLibrary::None);

    const ProcessResult result = installation.Run(option_case.arguments);

    EXPECT_EQ(result.out, ConsoleText(option_case.expected.out));
    EXPECT_EQ(result.err, ConsoleText(option_case.expected.err));
    EXPECT_EQ(result.status, option_case.expected.status);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, OptionTableEndToEndTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OptionCase>& param_info) {
                             return std::string(param_info.param.name);
                         });

}  // namespace
