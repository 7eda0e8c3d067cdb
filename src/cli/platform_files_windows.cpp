#include "platform_files.h"

#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>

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

bool QueryOpenFileSize(std::FILE* file, uint64_t& size) {
    // The 64-bit form: the plain fstat's size is a 32-bit long on Windows.
    struct _stat64 status {};
    if (_fstat64(_fileno(file), &status) != 0 || status.st_size < 0) {
        return false;
    }
    size = static_cast<uint64_t>(status.st_size);
    return true;
}

bool SeekFromStart(std::FILE* file, uint64_t position) {
    // fseek takes a long, 32 bits on Windows, which would turn offsets from 2 GiB up negative.
    return _fseeki64(file, static_cast<__int64>(position), SEEK_SET) == 0;
}
