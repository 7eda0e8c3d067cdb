// The output write, the last step of both commands. The library has succeeded and been unloaded
// by now; what is left to go wrong is the file system (full, a size limit, a folder that may not
// be written) or the run being killed. None of it may cost the user the file that stood there.

#include <cstdio>

#include "command_steps.h"
#include "open_file.h"
#include "platform_files.h"
#include "work_buffer.h"

namespace {

void ReportOpenFailure(const char* path) {
    std::printf("Could not open file %s for writing.\n", path);
}

void ReportWriteFailure(const char* path) {
    std::printf("Could not write to file %s.\n", path);
}

int ReportDone() {
    std::puts("\nDone!");
    return 1;
}

// The block in one write request, then a flush to learn whether it reached the file, and a
// close that counts as part of the write. Failures name `path`, the output as the user named
// it, whatever file is written behind it. The file is closed on every path.
bool WriteBlockAndClose(OpenFile& file, const char* path, uint32_t size) {
    if (std::fwrite(WorkBuffer, 1, size, file.get()) != size || std::fflush(file.get()) != 0) {
        ReportWriteFailure(path);
        file.reset();
        return false;
    }
    if (std::fclose(file.release()) != 0) {
        std::printf("Could not close file %s after writing.\n", path);
        return false;
    }
    return true;
}

// Empties the output and writes it from its start: for what cannot be replaced by a new file (a
// FIFO, a device, a pipe), and where no new file can be made beside the old one.
int WriteOverOutputInPlace(const char* path, uint32_t size) {
    OpenFile file(OpenUnbuffered(path, "wb"));
    if (!file) {
        ReportOpenFailure(path);
        return 0;
    }
    // A pipe or a terminal has no start to seek to, and needs none.
    if (!SeekFromStart(file.get(), 0) && !IsUnseekableStream(file.get())) {
        std::printf("Could not seek to offset %X in file %s.\n", 0u, path);
        return 0;
    }
    return WriteBlockAndClose(file, path, size) ? ReportDone() : 0;
}

}  // namespace

int ReplaceOutputFile(const char* path, uint32_t size) {
    switch (InspectOutput(path)) {
        case OutputKind::UnwritableFile:
            ReportOpenFailure(path);
            return 0;
        case OutputKind::Other:
            return WriteOverOutputInPlace(path, size);
        case OutputKind::Missing:
        case OutputKind::ReplaceableFile:
            break;
    }

    // The old file stays whole until the new one is complete and closed; a failure or a kill
    // before the rename leaves at most the temporary file beside it.
    ReplacementFile replacement;
    OpenFile file(Unbuffered(CreateReplacementFile(path, replacement)));
    if (!file) {
        return WriteOverOutputInPlace(path, size);
    }
    if (!WriteBlockAndClose(file, path, size)) {
        DiscardReplacementFile(replacement);
        return 0;
    }
    if (!CommitReplacementFile(replacement)) {
        // A folder may let a file be written but not replaced (another user's file in a sticky
        // folder, say): write it where it stands, as before.
        DiscardReplacementFile(replacement);
        return WriteOverOutputInPlace(path, size);
    }
    return ReportDone();
}

int WriteIntoOutputFile(const char* path, uint32_t offset, uint32_t size) {
    OpenFile file(OpenUnbuffered(path, "r+b"));
    if (!file) {
        ReportOpenFailure(path);
        return 0;
    }
    // A block that runs past the end would otherwise be cut short by a full file system or a
    // size limit after the old bytes at the offset were already overwritten.
    if (!MakeRoomForBlock(file.get(), offset, WorkBuffer, size)) {
        ReportWriteFailure(path);
        return 0;
    }
    if (!SeekFromStart(file.get(), offset)) {
        std::printf("Could not seek to offset %X in file %s.\n", static_cast<unsigned>(offset),
                    path);
        return 0;
    }
    return WriteBlockAndClose(file, path, size) ? ReportDone() : 0;
}
