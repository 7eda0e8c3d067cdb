#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tool_installation.h"

// Settings of the stand-in library's test controls.
inline EnvironmentSettings StandInSettings(std::initializer_list<EnvironmentSettings::value_type> settings) {
    EnvironmentSettings all = {{"LUNAR_STANDIN_TRACE", "1"}};
    all.insert(all.end(), settings.begin(), settings.end());
    return all;
}

// The stand-in's own codec, as the format selectors name it.
constexpr const char* CodecType1 = "1";
constexpr const char* CodecType2 = "0";

// Text that compresses well, `size` bytes of it.
inline std::string RepetitiveData(std::size_t size) {
    const std::string phrase = "The quick brown fox jumps over the lazy dog. 0123456789\n";
    std::string data;
    while (data.size() < size) data += phrase;
    data.resize(size);
    return data;
}

// Bytes that do not compress, the same for the same seed.
inline std::string NoiseData(std::size_t size, uint32_t seed = 1) {
    std::string data(size, '\0');
    for (char& byte : data) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<char>(seed >> 24);
    }
    return data;
}

// "%6X", as the size and offset lines print their numbers.
inline std::string Hex6(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%6X", value);
    return text;
}

// The size report of a run, "%6X" each.
inline std::string SizeReport(std::size_t compressed, std::size_t uncompressed) {
    return "Compressed Size    " + Hex6(static_cast<uint32_t>(compressed)) +
           "\nUncompressed Size  " + Hex6(static_cast<uint32_t>(uncompressed)) + "\n";
}

// The whole console output and exit status of a run; standard error stays empty.
inline void ExpectRun(const ProcessResult& result, const std::string& expected_out,
                      int expected_status) {
    EXPECT_EQ(result.out, ConsoleText(expected_out));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, expected_status);
}

// Compresses `data` with the tool itself into a file of its own; returns the block's bytes.
inline std::string CompressWithTool(const ToolInstallation& installation, const std::string& data) {
    const std::string source = installation.Path("compress-source.bin");
    const std::string block = installation.Path("compress-block.bin");
    WriteWholeFile(source, data);
    const ProcessResult result =
        installation.Run({"-c", "-i", source, "-o", block, "-a", "0", "-t", CodecType1, "-y", CodecType2});
    EXPECT_EQ(result.status, 0) << result.out;
    return ReadWholeFile(block);
}

// The bytes that the tool and the stand-in make of `data`, compressed into a fresh file at
// offset 0 by an installation of their own.
inline std::string ReferenceBlock(const std::string& data) {
    ToolInstallation reference;
    return CompressWithTool(reference, data);
}

// A command line of the tool for `command` ("-c" or "-d"), with the stand-in's own codec.
inline std::vector<std::string> CommandLine(const char* command, const std::string& input,
                                            const std::string& output, const std::string& address) {
    return {command, "-i", input, "-o", output, "-a", address, "-t", CodecType1, "-y", CodecType2};
}

// A ROM image at `path`: filler up to `offset`, then `payload` compressed by the tool, then
// other data. Returns the compressed block.
inline std::string WriteRomWithBlock(const ToolInstallation& installation, const std::string& path,
                                     const std::string& payload, uint32_t offset) {
    const std::string block = CompressWithTool(installation, payload);
    WriteWholeFile(path, std::string(offset, '\xEE') + block + NoiseData(64));
    return block;
}

// The temporary files that replacing an output left in `directory`, by name.
inline std::vector<std::string> TemporaryFiles(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".blockcodec-") != std::string::npos) names.push_back(name);
    }
    return names;
}

inline bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Compares file contents, and on a mismatch says where they part instead of printing both.
inline ::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    std::size_t first = 0;
    while (first < actual.size() && first < expected.size() && actual[first] == expected[first]) ++first;
    return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                         << " were expected; they differ from byte " << first;
}
