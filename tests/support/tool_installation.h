#pragma once

#include <string>
#include <vector>

#include "process_runner.h"

// Which library a test installation puts beside the tool.
enum class InstalledLibrary {
    StandardName,        // the stand-in as "Lunar Compress"
    UnderscoreName,      // the stand-in as "Lunar_Compress"
    MissingExport,       // the stand-in variant that lacks one export, as "Lunar Compress"
    None,                // no library at all
};

// A private directory holding a copy of the tool and, beside it, the library that a test asks
// for, as a user installs them. It is removed again, with everything the test put in it, when
// the installation goes out of scope.
//
// The tool, the libraries, and how the tool is started come from the build by default; the
// environment can point them elsewhere, so that the same tests check another build of the
// tool (a Windows build under Wine, say):
//   BLOCKCODEC_TEST_EXE                      the tool
//   BLOCKCODEC_TEST_LIBRARY                  the stand-in library
//   BLOCKCODEC_TEST_MISSING_EXPORT_LIBRARY   the stand-in variant that lacks an export
//   BLOCKCODEC_TEST_RUNNER                   a program that runs the tool (a Wine loader)
//   BLOCKCODEC_TEST_NEWLINE                  "crlf" where the tool's console is in text mode
class ToolInstallation {
public:
    explicit ToolInstallation(InstalledLibrary library = InstalledLibrary::StandardName);
    ~ToolInstallation();
    ToolInstallation(const ToolInstallation&) = delete;
    ToolInstallation& operator=(const ToolInstallation&) = delete;

    // The directory that holds the tool and its library.
    const std::string& Directory() const { return directory_; }

    // A path inside that directory.
    std::string Path(const std::string& file_name) const;

    // Runs the tool with `arguments` (its own name is added), with the stand-in's controls or
    // any other settings in `environment`.
    ProcessResult Run(const std::vector<std::string>& arguments,
                      const EnvironmentSettings& environment = {},
                      const ProcessConditions& conditions = {}) const;

private:
    std::string directory_;
};

// `text` with each "\n" in the form that the tool's console writes it on this platform.
std::string ConsoleText(const std::string& text);

// True when the tool under test is a Windows build.
bool TestingWindowsBuild();

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
