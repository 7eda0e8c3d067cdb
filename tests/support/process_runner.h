#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What a finished child process left behind.
struct ProcessResult {
    std::string out;  // all it wrote to standard output
    std::string err;  // all it wrote to standard error
    int status;       // its exit status, or 128 + the signal that ended it
};

using EnvironmentSettings = std::vector<std::pair<std::string, std::string>>;

// The faults and circumstances that a child process can be started into.
struct ProcessConditions {
    // A file size limit (RLIMIT_FSIZE) in bytes.
    std::optional<uint64_t> file_size_limit;
    // SIGXFSZ ignored from the start, as a shell that ignores it hands it on; else the default,
    // which ends the process when it writes past the file size limit.
    bool file_size_signal_ignored = false;
    // Run as this user and group, with no supplementary groups (needs root).
    std::optional<std::pair<uid_t, gid_t>> user;
    // Killed with SIGKILL this many microseconds after it was started, if still running.
    std::optional<int64_t> kill_after_microseconds;
};

// Runs argv[0] (looked up on PATH when it has no slash) with the arguments that follow, with
// `environment` added to this process's own, in `working_directory` when it is not empty, and
// with standard input closed. Waits for it to end.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const EnvironmentSettings& environment = {},
                         const std::string& working_directory = std::string(),
                         const ProcessConditions& conditions = {});
