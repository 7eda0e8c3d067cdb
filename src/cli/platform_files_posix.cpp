#include "platform_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

bool IsSameExistingFile(const char* first_path, const char* second_path) {
    struct stat first {};
    struct stat second {};
    if (stat(first_path, &first) != 0 || stat(second_path, &second) != 0) {
        return false;
    }
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool QueryOpenFileStatus(std::FILE* file, FileStatus& status) {
    struct stat file_status {};
    if (fstat(fileno(file), &file_status) != 0 || file_status.st_size < 0) {
        return false;
    }
    status.kind = S_ISREG(file_status.st_mode)   ? FileKind::RegularFile
                  : S_ISDIR(file_status.st_mode) ? FileKind::Directory
                                                 : FileKind::Other;
    status.size = static_cast<uint64_t>(file_status.st_size);
    return true;
}

bool SeekFromStart(std::FILE* file, uint64_t position) {
    static_assert(sizeof(off_t) >= 8, "64-bit file positions are needed to reach every offset");
    return fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0;
}

bool IsUnseekableStream(std::FILE* file) {
    return lseek(fileno(file), 0, SEEK_CUR) < 0 && errno == ESPIPE;
}

OutputKind InspectOutput(const char* path) {
    struct stat status {};
    if (stat(path, &status) != 0) {
        return errno == ENOENT ? OutputKind::Missing : OutputKind::Other;
    }
    if (!S_ISREG(status.st_mode)) {
        return OutputKind::Other;
    }
    // A rename replaces a read-only file as readily as any other, as long as its folder may be
    // written: ask the file itself, as opening it for writing would.
    return access(path, W_OK) == 0 ? OutputKind::ReplaceableFile : OutputKind::UnwritableFile;
}

namespace {

// The file to be replaced: the output itself, or the file that it names when it is a
// symbolic link.
bool ResolveTarget(const char* output_path, char (&target)[ReplacementPathSize]) {
    static_assert(ReplacementPathSize >= PATH_MAX, "realpath writes up to PATH_MAX characters");
    struct stat status {};
    if (lstat(output_path, &status) == 0 && S_ISLNK(status.st_mode)) {
        return realpath(output_path, target) != nullptr;
    }
    const std::size_t length = std::strlen(output_path);
    if (length >= sizeof target) return false;
    std::memcpy(target, output_path, length + 1);
    return true;
}

// What fopen(…, "w") would give a new file: everything the process's umask allows.
mode_t NewFilePermissions() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::FILE* CreateReplacementFile(const char* output_path, ReplacementFile& replacement) {
    if (!ResolveTarget(output_path, replacement.target)) return nullptr;
    const char suffix[] = ".blockcodec-XXXXXX.tmp";
    const int suffix_length = 4;  // ".tmp", after the characters that mkstemps fills in
    const std::size_t length = std::strlen(replacement.target);
    if (length + sizeof suffix > sizeof replacement.temporary) return nullptr;
    std::memcpy(replacement.temporary, replacement.target, length);
    std::memcpy(replacement.temporary + length, suffix, sizeof suffix);

    struct stat old_file {};
    const mode_t permissions = stat(replacement.target, &old_file) == 0
                                   ? static_cast<mode_t>(old_file.st_mode & 07777)
                                   : NewFilePermissions();
    const int descriptor = mkstemps(replacement.temporary, suffix_length);
    if (descriptor < 0) return nullptr;
    // The new file carries the old one's permissions from before its first byte: it is the
    // output from the moment it is renamed.
    std::FILE* stream = nullptr;
    if (fchmod(descriptor, permissions) != 0 || (stream = fdopen(descriptor, "wb")) == nullptr) {
        close(descriptor);
        unlink(replacement.temporary);
        return nullptr;
    }
    return stream;
}

bool CommitReplacementFile(const ReplacementFile& replacement) {
    return std::rename(replacement.temporary, replacement.target) == 0;
}

void DiscardReplacementFile(const ReplacementFile& replacement) {
    unlink(replacement.temporary);
}

bool MakeRoomForBlock(std::FILE* file, uint64_t offset, const unsigned char*, uint32_t size) {
    const int descriptor = fileno(file);
    struct stat status {};
    if (fstat(descriptor, &status) != 0) return false;
    const auto old_length = static_cast<uint64_t>(status.st_size);
    const uint64_t end = offset + size;
    if (end <= old_length) return true;

    // Only the block's own bytes are reserved: a gap between the old end and the offset stays
    // a hole that costs no space, as a write past the end leaves it.
    const uint64_t start = std::max(offset, old_length);
    int error = posix_fallocate(descriptor, static_cast<off_t>(start),
                                static_cast<off_t>(end - start));
    if (error == EOPNOTSUPP || error == EINVAL) {
        // The file system cannot reserve space; growing the file still finds a size limit.
        error = ftruncate(descriptor, static_cast<off_t>(end)) == 0 ? 0 : errno;
    }
    if (error != 0) {
        if (ftruncate(descriptor, static_cast<off_t>(old_length)) != 0) {
            // Nothing more can be done about it; the caller reports the failed write.
        }
        return false;
    }
    return true;
}

void IgnoreFileSizeLimitSignal() {
    std::signal(SIGXFSZ, SIG_IGN);
}
