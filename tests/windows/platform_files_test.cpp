// The Windows side of the tool's file layer, and the one check of the commands that Windows
// names make harder: two names of one file. Run in a scratch directory of its own.

#include <cstdint>
#include <cstdio>
#include <string>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "command_steps.h"
#include "commands.h"
#include "platform_files.h"
#include "test_checks.h"

namespace {

void WriteFile(const char* path, const std::string& bytes) {
    std::FILE* file = std::fopen(path, "wb");
    CHECK(file != nullptr);
    if (file != nullptr) {
        CHECK(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
        CHECK(std::fclose(file) == 0);
    }
}

std::string ReadFile(const char* path) {
    std::string bytes;
    if (std::FILE* file = std::fopen(path, "rb")) {
        char chunk[4096];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
        std::fclose(file);
    }
    return bytes;
}

// Windows finds a file under many names: letter case is ignored, "." and ".." are resolved,
// and a hard link is the same file under a name of its own.
void TellsNamesOfOneFileFromNamesOfTwo() {
    WriteFile("a.bin", "one file");
    WriteFile("other.bin", "another file");
    CreateDirectoryA("sub", nullptr);
    DeleteFileA("hard-link.bin");
    CHECK(CreateHardLinkA("hard-link.bin", "a.bin", nullptr) != 0);
    char full_path[MAX_PATH];
    CHECK(GetFullPathNameA("a.bin", MAX_PATH, full_path, nullptr) != 0);

    const struct {
        const char* first;
        const char* second;
        bool same;
    } cases[] = {
        {"a.bin", "a.bin", true},
        {"a.bin", "A.BIN", true},
        {"A.Bin", "a.bIN", true},
        {"a.bin", ".\\a.bin", true},
        {"a.bin", "sub\\..\\a.bin", true},
        {"a.bin", "sub/../A.bin", true},
        {"a.bin", full_path, true},
        {"a.bin", "hard-link.bin", true},
        {"a.bin", "other.bin", false},
        {"a.bin", "missing.bin", false},
        {"missing.bin", "a.bin", false},
        {"missing.bin", "MISSING.BIN", false},
        {"sub", "SUB", true},
        {"sub", "a.bin", false},
    };
    for (const auto& c : cases) {
        if (!CHECK(IsSameExistingFile(c.first, c.second) == c.same)) {
            std::printf("  for \"%s\" and \"%s\", expected %s\n", c.first, c.second,
                        c.same ? "the same file" : "two files");
        }
    }
}

// The same-file refusal of a command, where the names differ in case alone: the refusal comes
// before anything is opened, so the input is left as it was.
void CommandsRefuseAnOutputThatIsTheInputInAnotherCase() {
    WriteFile("a.bin", "keep me");
    CommandPaths paths;
    CHECK(!CheckPaths("a.bin", "A.BIN", paths));
    CHECK(CompressFile("a.bin", "A.BIN", "0", "1", "0") == 0);
    CHECK(DecompressFile("A.BIN", "a.bin", "0", "1", "0") == 0);
    CHECK(ReadFile("a.bin") == "keep me");
    CHECK(CheckPaths("a.bin", "b.bin", paths));
}

// Offsets and sizes past what a 32-bit long holds: a seek to 4 GiB - 16 and a file of exactly
// 4 GiB, whose size in 32 bits would read as 0. The file is sparse where the file system
// allows, and removed at once.
void SeeksAndSizesPastThirtyTwoBits() {
    std::FILE* file = std::fopen("large.bin", "w+b");
    if (!CHECK(file != nullptr)) return;
    const uint64_t position = 0xFFFFFFF0u;
    CHECK(SeekFromStart(file, position));
    CHECK(_ftelli64(file) == static_cast<__int64>(position));
    const char tail[16] = {'t', 'a', 'i', 'l'};
    CHECK(std::fwrite(tail, 1, sizeof tail, file) == sizeof tail);
    CHECK(std::fflush(file) == 0);
    FileStatus status {};
    CHECK(QueryOpenFileStatus(file, status));
    CHECK(status.kind == FileKind::RegularFile && status.size == 0x100000000u);

    CHECK(SeekFromStart(file, position));
    char read_back[16] = {};
    CHECK(std::fread(read_back, 1, sizeof read_back, file) == sizeof read_back);
    CHECK(std::string(read_back, 4) == "tail");
    std::fclose(file);
    CHECK(std::remove("large.bin") == 0);

    std::FILE* empty = std::fopen("empty.bin", "w+b");
    if (!CHECK(empty != nullptr)) return;
    CHECK(QueryOpenFileStatus(empty, status) && status.size == 0);
    std::fclose(empty);
    std::remove("empty.bin");
}

}  // namespace

int main() {
    TellsNamesOfOneFileFromNamesOfTwo();
    CommandsRefuseAnOutputThatIsTheInputInAnotherCase();
    SeeksAndSizesPastThirtyTwoBits();
    return TestResult();
}
