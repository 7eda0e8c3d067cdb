#include "platform_files.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <cstring>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

// What identifies a file on Windows, whatever name reaches it: its volume and its index on
// that volume. Names alone cannot tell: they ignore case, and short names, hard links and
// "dir\..\" give one file many more.
struct FileIdentity {
    DWORD volume_serial_number;
    DWORD file_index_high;
    DWORD file_index_low;
};

bool QueryFileIdentity(const char* path, FileIdentity& identity) {
    // No access rights are asked for, only the file's attributes, so a file that another
    // program holds open (or that may not be read) can still be told apart; directories need
    // FILE_FLAG_BACKUP_SEMANTICS to be opened at all.
    const HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (!known) {
        return false;
    }
    identity = {information.dwVolumeSerialNumber, information.nFileIndexHigh,
                information.nFileIndexLow};
    return true;
}

}  // namespace

bool IsSameExistingFile(const char* first_path, const char* second_path) {
    FileIdentity first {};
    FileIdentity second {};
    if (!QueryFileIdentity(first_path, first) || !QueryFileIdentity(second_path, second)) {
        return false;
    }
    return first.volume_serial_number == second.volume_serial_number &&
           first.file_index_high == second.file_index_high &&
           first.file_index_low == second.file_index_low;
}

bool QueryOpenFileStatus(std::FILE* file, FileStatus& status) {
    // The 64-bit form: the plain fstat's size is a 32-bit long on Windows.
    struct _stat64 file_status {};
    if (_fstat64(_fileno(file), &file_status) != 0 || file_status.st_size < 0) {
        return false;
    }
    const auto type = file_status.st_mode & _S_IFMT;
    status.kind = type == _S_IFREG   ? FileKind::RegularFile
                  : type == _S_IFDIR ? FileKind::Directory
                                     : FileKind::Other;
    status.size = static_cast<uint64_t>(file_status.st_size);
    return true;
}

bool SeekFromStart(std::FILE* file, uint64_t position) {
    // fseek takes a long, 32 bits on Windows, which would turn offsets from 2 GiB up negative.
    return _fseeki64(file, static_cast<__int64>(position), SEEK_SET) == 0;
}

namespace {

HANDLE HandleOf(std::FILE* file) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
}

}  // namespace

bool IsUnseekableStream(std::FILE* file) {
    const DWORD type = GetFileType(HandleOf(file));
    return type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR;
}

OutputKind InspectOutput(const char* path) {
    // Opening for writing, without emptying, is the one question that covers the read-only
    // attribute, a folder, a file that another program keeps others from writing, and the
    // device names (NUL, CON) that no attribute query knows.
    const HANDLE file = CreateFileA(path, GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_FILE_NOT_FOUND ? OutputKind::Missing
                                                       : OutputKind::UnwritableFile;
    }
    const DWORD type = GetFileType(file);
    CloseHandle(file);
    return type == FILE_TYPE_DISK ? OutputKind::ReplaceableFile : OutputKind::Other;
}

namespace {

// The file to be replaced: the output itself, or the file that it names when it is a symbolic
// link (a reparse point), so that the link stays.
bool ResolveTarget(const char* output_path, char (&target)[ReplacementPathSize]) {
    const DWORD attributes = GetFileAttributesA(output_path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        const std::size_t length = std::strlen(output_path);
        if (length >= sizeof target) return false;
        std::memcpy(target, output_path, length + 1);
        return true;
    }
    const HANDLE file = CreateFileA(output_path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const DWORD length = GetFinalPathNameByHandleA(file, target, sizeof target, FILE_NAME_NORMALIZED);
    CloseHandle(file);
    return length > 0 && length < sizeof target;
}

}  // namespace

std::FILE* CreateReplacementFile(const char* output_path, ReplacementFile& replacement) {
    if (!ResolveTarget(output_path, replacement.target)) return nullptr;

    // The attributes that a user sets on a file and would miss on its new content; read-only
    // is not among them, since such a file is refused before it comes to this.
    const DWORD kept_attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD old_attributes = GetFileAttributesA(replacement.target);
    const DWORD attributes = old_attributes == INVALID_FILE_ATTRIBUTES
                                 ? FILE_ATTRIBUTE_NORMAL
                                 : (old_attributes & kept_attributes) | FILE_ATTRIBUTE_NORMAL;

    HANDLE handle = INVALID_HANDLE_VALUE;
    for (unsigned attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
        const int written = std::snprintf(replacement.temporary, sizeof replacement.temporary,
                                          "%s.blockcodec-%lu-%u.tmp", replacement.target,
                                          static_cast<unsigned long>(GetCurrentProcessId()), attempt);
        if (written < 0 || static_cast<std::size_t>(written) >= sizeof replacement.temporary) {
            return nullptr;
        }
        handle = CreateFileA(replacement.temporary, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             attributes, nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            return nullptr;
        }
    }
    if (handle == INVALID_HANDLE_VALUE) return nullptr;

    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        DeleteFileA(replacement.temporary);
        return nullptr;
    }
    std::FILE* stream = _fdopen(descriptor, "wb");
    if (stream == nullptr) {
        _close(descriptor);
        DeleteFileA(replacement.temporary);
        return nullptr;
    }
    return stream;
}

bool CommitReplacementFile(const ReplacementFile& replacement) {
    return MoveFileExA(replacement.temporary, replacement.target, MOVEFILE_REPLACE_EXISTING) != 0;
}

void DiscardReplacementFile(const ReplacementFile& replacement) {
    DeleteFileA(replacement.temporary);
}

namespace {

bool SetFileLength(HANDLE file, uint64_t length) {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(length);
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != 0 && SetEndOfFile(file) != 0;
}

}  // namespace

bool MakeRoomForBlock(std::FILE* file, uint64_t offset, const unsigned char* block, uint32_t size) {
    const HANDLE handle = HandleOf(file);
    LARGE_INTEGER old_length;
    if (GetFileSizeEx(handle, &old_length) == 0) return false;
    const auto old_end = static_cast<uint64_t>(old_length.QuadPart);
    const uint64_t end = offset + size;
    if (end <= old_end) return true;

    // Moving the end of a file allocates nothing on a sparse file, nor under Wine, so the
    // space is taken the one sure way: the part of the block past the old end is written there
    // first, where it overwrites nothing. A gap between the old end and the offset stays a hole,
    // as a write past the end leaves it.
    const uint64_t start = offset > old_end ? offset : old_end;
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(start);
    const auto tail_size = static_cast<DWORD>(end - start);
    DWORD written = 0;
    if (SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) == 0 ||
        WriteFile(handle, block + (start - offset), tail_size, &written, nullptr) == 0 ||
        written != tail_size) {
        SetFileLength(handle, old_end);
        return false;
    }
    return true;
}

// Windows has no signal for a file size limit.
void IgnoreFileSizeLimitSignal() {}
