#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// A file system of its own with little room in it (256 KiB), so that a write can be made to
// fail for want of space, for real.
//
// On Linux it is a tmpfs that the test process mounts in a private mount namespace of its own
// (which needs root); the tool, its child, sees it there and nobody else does. Under Wine the
// files are opened by the Wine server, outside that namespace, so the script that runs the
// Windows tests mounts one where both see it, reachable through a drive letter of its own, and
// names it:
//   BLOCKCODEC_TEST_SMALL_FS         the folder where it is mounted
//   BLOCKCODEC_TEST_SMALL_FS_DRIVE   the drive through which the tool reaches it ("S:")
// Such a shared one is emptied before and after each use.
class SmallFileSystem {
public:
    SmallFileSystem();
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    // Empty when it could be mounted; else why not.
    const std::string& Unavailable() const { return unavailable_; }

    // A file in it, as the test reaches it and as the tool is told it.
    std::string Path(const std::string& name) const;
    std::string ToolPath(const std::string& name) const;

    // Fills it with a file of its own until only about `bytes` are left free (a multiple of
    // the file system's block size).
    void LeaveFree(uint64_t bytes);

    // The names of the files in it, other than that filler, sorted.
    std::vector<std::string> FileNames() const;

private:
    void Empty() const;

    std::string directory_;
    std::string tool_prefix_;
    bool mounted_here_ = false;
    std::string unavailable_;
};

// Ends the test when `file_system` could not be had: skipped where the machine cannot give one
// (no root, say), failed in CI, where it must.
#define REQUIRE_SMALL_FILE_SYSTEM(file_system)                                   \
    if (!(file_system).Unavailable().empty()) {                                  \
        if (std::getenv("CI") != nullptr) FAIL() << (file_system).Unavailable(); \
        GTEST_SKIP() << (file_system).Unavailable();                             \
    }
