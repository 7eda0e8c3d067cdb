/*
 * Starts a child with fork and exec, gives it /dev/null as input, and collects all it writes to
 * standard output and standard error through two pipes until both close. It then waits for the
 * child and folds its end into one status. Before exec, the child applies its environment, working
 * directory and the limits in ProcessConditions. The parent watches both pipes with ppoll; when a
 * kill deadline is set, it shortens each wait to the time left and sends SIGKILL once the deadline
 * passes. Both pipes are drained before waitpid, so a child never stalls on a full pipe that
 * nobody reads.
 */
#include "process_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace {

// Reads up to 64 KiB of whatever the pipe has ready into sink. End of file, or any error other
// than an interrupted call, closes the descriptor and sets it to -1. That is how the loop in
// RunProcess learns the stream is done; ppoll ignores negative descriptors from then on.
void ReadAvailable(int& descriptor, std::string& sink) {
    char chunk[65536];
    const ssize_t got = read(descriptor, chunk, sizeof chunk);
    if (got > 0) {
        sink.append(chunk, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
        close(descriptor);
        descriptor = -1;
    }
}

// In the child, between fork and exec: only async-signal-safe calls.
void EnterConditions(const ProcessConditions& conditions) {
    // Set explicitly in both cases, since an ignored disposition carries across exec and the child
    // would otherwise inherit this process's.
    signal(SIGXFSZ, conditions.file_size_signal_ignored ? SIG_IGN : SIG_DFL);
    if (conditions.file_size_limit) {
        // Soft and hard limits get the same value, so the child cannot raise the limit again.
        const rlimit limit{*conditions.file_size_limit, *conditions.file_size_limit};
        // Exit status 125 marks a failure to enter the conditions, distinct from 126 (working
        // directory) and 127 (exec).
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    if (conditions.user) {
        // The order matters: groups, then gid, then uid, because once the user id leaves root the
        // process can no longer change its groups.
        if (setgroups(0, nullptr) != 0 || setgid(conditions.user->second) != 0 ||
            setuid(conditions.user->first) != 0) {
            _exit(125);
        }
    }
}

}  // namespace

// The status is the exit code, or 128 plus the signal number, so a child ended by the kill
// deadline reports 137 (128 + 9).
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const EnvironmentSettings& environment,
                         const std::string& working_directory,
                         const ProcessConditions& conditions) {
    int out_pipe[2];
    int err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
        throw std::runtime_error("pipe failed");
    }

    // execvp wants a null-terminated array of non-const char pointers; these point into argv's own
    // strings.
    std::vector<char*> arguments;
    for (const std::string& argument : argv) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);

    // Taken before fork, so the kill deadline also counts the child's setup time.
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        // A child that reads standard input sees end of file at once instead of waiting on input.
        const int no_input = open("/dev/null", O_RDONLY);
        dup2(no_input, STDIN_FILENO);
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        // Only the parent reads the pipes.
        close(out_pipe[0]);
        close(err_pipe[0]);
        for (const auto& setting : environment) {
            setenv(setting.first.c_str(), setting.second.c_str(), 1);
        }
        // 126 reports a working directory that could not be entered.
        if (!working_directory.empty() && chdir(working_directory.c_str()) != 0) {
            _exit(126);
        }
        EnterConditions(conditions);
        execvp(arguments[0], arguments.data());
        // Reached only when execvp failed, for example when argv[0] is not found.
        _exit(127);
    }

    // The parent must close its copies of the write ends, or the pipes never reach end of file and
    // the loop below never ends.
    close(out_pipe[1]);
    close(err_pipe[1]);
    ProcessResult result{std::string(), std::string(), -1};
    int descriptors[2] = {out_pipe[0], err_pipe[0]};
    // The kill is sent at most once; after that, the loop waits for the pipes with no timeout.
    bool kill_pending = conditions.kill_after_microseconds.has_value();
    while (descriptors[0] >= 0 || descriptors[1] >= 0) {
        pollfd watched[2] = {{descriptors[0], POLLIN, 0}, {descriptors[1], POLLIN, 0}};
        timespec timeout{};
        timespec* wait_at_most = nullptr;
        if (kill_pending) {
            // With kill_after_microseconds at 500000 and 0.2 s already gone, left is 300000000 ns,
            // which gives tv_sec 0 and tv_nsec 300000000.
            const auto due = started + std::chrono::microseconds(*conditions.kill_after_microseconds);
            const auto now = std::chrono::steady_clock::now();
            if (now >= due) {
                kill(child, SIGKILL);
                kill_pending = false;
                // Goes round to a wait with no timeout; the killed child's pipes then close and
                // end the loop.
                continue;
            }
            const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(due - now).count();
            timeout.tv_sec = static_cast<time_t>(left / 1000000000);
            timeout.tv_nsec = static_cast<long>(left % 1000000000);
            wait_at_most = &timeout;
        }
        // A null timeout waits until a pipe is readable or closed. A timeout returns 0, reads
        // nothing, and the next pass reaches the deadline check.
        if (ppoll(watched, 2, wait_at_most, nullptr) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("poll failed");
        }
        // Any revents, including POLLHUP or POLLERR, leads to a read, which then returns 0 or
        // fails and closes that descriptor.
        if (watched[0].revents != 0) ReadAvailable(descriptors[0], result.out);
        if (watched[1].revents != 0) ReadAvailable(descriptors[1], result.err);
    }

    int wait_status = 0;
    // The child is reaped only after both pipes closed; interrupted waits are retried.
    while (waitpid(child, &wait_status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    }
    // For example, exit(3) gives 3.
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status)
                                           : 128 + WTERMSIG(wait_status);
    return result;
}
