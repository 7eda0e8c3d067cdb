/*
 * Builds a throwaway installation per test: a temporary directory holding the tool and, when asked
 * for, one library under a fixed name. Each file comes from an environment setting or from the
 * build's default. Run starts the installed tool inside that directory through RunProcess,
 * optionally behind a runner program. The destructor removes the directory and all it holds. The
 * free functions read and write whole files and adapt expected console text to a Windows build's
 * newlines.
 */
#include "tool_installation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// An empty variable counts as unset and yields the build default.
std::string Setting(const char* name, const char* built_default) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : built_default;
}

// The constructor and Run both call this, so the same setting names the file that is installed and
// the file that is run.
std::string ToolPath() { return Setting("BLOCKCODEC_TEST_EXE", BLOCKCODEC_TEST_BUILT_EXE); }

std::string LibrarySource(InstalledLibrary library) {
    // Only MissingExport has a source of its own; StandardName and UnderscoreName install one file
    // under different names.
    if (library == InstalledLibrary::MissingExport) {
        return Setting("BLOCKCODEC_TEST_MISSING_EXPORT_LIBRARY",
                       BLOCKCODEC_TEST_BUILT_MISSING_EXPORT_LIBRARY);
    }
    return Setting("BLOCKCODEC_TEST_LIBRARY", BLOCKCODEC_TEST_BUILT_LIBRARY);
}

// A hard link where the file system allows one, else a copy. Never a symbolic link: the tool
// finds its library beside its own resolved path.
void Install(const std::string& source, const std::string& target) {
    std::error_code error;
    // The error_code overload reports failure instead of throwing, for example across file
    // systems; copy_file then throws if it fails too.
    fs::create_hard_link(source, target, error);
    if (error) {
        fs::copy_file(source, target, fs::copy_options::overwrite_existing);
    }
}

}  // namespace

ToolInstallation::ToolInstallation(InstalledLibrary library) {
    // mkdtemp fills in the XXXXXX in place, so pattern becomes the new directory's name.
    std::string pattern = (fs::temp_directory_path() / "blockcodec-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    directory_ = pattern;

    const std::string tool = ToolPath();
    // The tool keeps its own file name: a tool at build/x.exe is installed as x.exe in the
    // directory.
    Install(tool, Path(fs::path(tool).filename().string()));
    if (library == InstalledLibrary::None) {
        return;
    }
    const std::string source = LibrarySource(library);
    const std::string base_name =
        library == InstalledLibrary::UnderscoreName ? "Lunar_Compress" : "Lunar Compress";
    // The chosen base name gets the source's extension, such as .so or .dll.
    Install(source, Path(base_name + fs::path(source).extension().string()));
}

ToolInstallation::~ToolInstallation() {
    std::error_code ignored;
    // Owner permissions are added back so that remove_all can enter and empty the directory even
    // if a test took them away; errors are ignored, so the destructor does not throw.
    fs::permissions(directory_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(directory_, ignored);
}

std::string ToolInstallation::Path(const std::string& file_name) const {
    return directory_ + "/" + file_name;
}

ProcessResult ToolInstallation::Run(const std::vector<std::string>& arguments,
                                    const EnvironmentSettings& environment,
                                    const ProcessConditions& conditions) const {
    std::vector<std::string> command;
    // When set, the runner becomes argv[0] and the tool its first argument.
    const std::string runner = Setting("BLOCKCODEC_TEST_RUNNER", "");
    if (!runner.empty()) {
        command.push_back(runner);
    }
    // The installed copy is what runs, with the installation directory as its working directory.
    command.push_back(Path(fs::path(ToolPath()).filename().string()));
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunProcess(command, environment, directory_, conditions);
}

bool TestingWindowsBuild() {
    // Only the exact value crlf counts.
    return Setting("BLOCKCODEC_TEST_NEWLINE", "") == "crlf";
}

std::string ConsoleText(const std::string& text) {
    if (!TestingWindowsBuild()) {
        return text;
    }
    std::string converted;
    // Each \n becomes \r\n, so "a\nb\n" turns into "a\r\nb\r\n"; text that already has \r\n would
    // get \r\r\n.
    for (const char c : text) {
        if (c == '\n') converted += '\r';
        converted += c;
    }
    return converted;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    // Binary mode, so no newline translation happens on any platform.
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so both a failed open and a short write throw.
    if (!file) {
        throw std::runtime_error("cannot write " + path);
    }
}

bool FileExists(const std::string& path) {
    struct stat status {};
    // True for anything stat can see, directories included; a failed stat for any reason counts as
    // absent.
    return stat(path.c_str(), &status) == 0;
}
