/*
 * Gives a test a small file system to fill. It is either a shared folder named in the environment,
 * emptied before and after use, or a 256 KiB tmpfs. The tmpfs is mounted on a fresh temporary
 * directory inside a private mount namespace and detached again on destruction. Unavailable holds
 * the reason when neither could be had, and then the destructor touches nothing. LeaveFree fills
 * the space with one file that FileNames leaves out, so a test can watch a later write run out of
 * room.
 */
#include "small_file_system.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// The one name LeaveFree writes to and FileNames hides.
const char* const FillerName = "filler";

// Once per test process: its own mount namespace, whose mounts no other process sees.
std::string EnterPrivateMountNamespace() {
    // A function-local static runs the lambda once, so every instance shares the first outcome and
    // a failure is returned again to each later caller without a retry.
    static std::string failure = [] {
        if (unshare(CLONE_NEWNS) != 0) {
            return std::string("no mount namespace of its own: ") + std::strerror(errno);
        }
        // Recursively private, so the tmpfs mounted later does not propagate to the namespace the
        // process left.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            return std::string("mounts cannot be made private: ") + std::strerror(errno);
        }
        return std::string();
    }();
    return failure;
}

}  // namespace

SmallFileSystem::SmallFileSystem() {
    const char* shared = std::getenv("BLOCKCODEC_TEST_SMALL_FS");
    // A variable that is set but empty counts as unset.
    if (shared != nullptr && shared[0] != '\0') {
        directory_ = shared;
        const char* drive = std::getenv("BLOCKCODEC_TEST_SMALL_FS_DRIVE");
        // With a drive of S:, ToolPath("x") gives S:/x; with no drive, the test and the tool both
        // use the folder path.
        tool_prefix_ = drive != nullptr && drive[0] != '\0' ? std::string(drive) + "/" : directory_ + "/";
        // Emptied first, so files from an earlier test do not appear in FileNames.
        Empty();
        return;
    }

    unavailable_ = EnterPrivateMountNamespace();
    // No directory is created in this case, so directory_ stays empty.
    if (!unavailable_.empty()) return;
    std::string pattern = (fs::temp_directory_path() / "blockcodec-small-fs-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so pattern becomes the name of the created
    // directory.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    directory_ = pattern;
    tool_prefix_ = directory_ + "/";
    // Mode 0777 lets a child started as another user write into it.
    if (mount("blockcodec-test", directory_.c_str(), "tmpfs", 0, "size=256k,mode=0777") != 0) {
        unavailable_ = std::string("no tmpfs can be mounted: ") + std::strerror(errno);
        // The empty directory is removed again; the non-empty unavailable_ keeps the destructor
        // away from it.
        rmdir(directory_.c_str());
        return;
    }
    mounted_here_ = true;
}

SmallFileSystem::~SmallFileSystem() {
    // Nothing to clean up when there was no folder or setup failed.
    if (directory_.empty() || !unavailable_.empty()) return;
    if (mounted_here_) {
        // MNT_DETACH unmounts lazily, so it succeeds even while a file in it is still held open;
        // the mount point is removed afterwards.
        umount2(directory_.c_str(), MNT_DETACH);
        rmdir(directory_.c_str());
    } else {
        Empty();
    }
}

std::string SmallFileSystem::Path(const std::string& name) const {
    return directory_ + "/" + name;
}

std::string SmallFileSystem::ToolPath(const std::string& name) const {
    return tool_prefix_ + name;
}

void SmallFileSystem::LeaveFree(uint64_t bytes) {
    struct statvfs status {};
    if (statvfs(directory_.c_str(), &status) != 0) {
        throw std::runtime_error("statvfs failed");
    }
    // f_frsize is the unit in which f_bavail counts.
    const uint64_t block = status.f_frsize;
    const uint64_t free_bytes = static_cast<uint64_t>(status.f_bavail) * block;
    if (free_bytes < bytes) {
        throw std::runtime_error("the small file system has less room than asked for");
    }
    // Rounded down to whole blocks, so at least bytes stay free. With 4096-byte blocks, 200000
    // free and 10000 asked for, this gives 189990 / 4096 = 46 blocks, or 188416 bytes, leaving
    // 11584 free.
    const uint64_t filler = (free_bytes - bytes) / block * block;
    // Opened in append mode, so a second call adds to the same filler instead of replacing it.
    std::ofstream file(Path(FillerName), std::ios::binary | std::ios::app);
    const std::string chunk(block, 'f');
    for (uint64_t written = 0; written < filler; written += block) {
        file.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    // Failure state sticks to the stream, so this check also catches any earlier failed write in
    // the loop.
    if (!file.flush()) {
        throw std::runtime_error("the filler did not fit");
    }
}

std::vector<std::string> SmallFileSystem::FileNames() const {
    std::vector<std::string> names;
    // The iteration order is unspecified, hence the sort below.
    for (const auto& entry : fs::directory_iterator(directory_)) {
        const std::string name = entry.path().filename().string();
        if (name != FillerName) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void SmallFileSystem::Empty() const {
    // Removes every entry, subfolders included, but keeps the folder itself, which may be a mount
    // point.
    for (const auto& entry : fs::directory_iterator(directory_)) {
        fs::remove_all(entry.path());
    }
}
