#pragma once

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

// Runs argv[0] (looked up on PATH when it has no slash) with the arguments that follow, with
// `environment` added to this process's own, in `working_directory` when it is not empty, and
// with standard input closed. Waits for it to end.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const EnvironmentSettings& environment = {},
                         const std::string& working_directory = std::string());
