#pragma once

#include <cstdio>

// The Windows test programs run inside Windows (or Wine), where the Linux suites' GoogleTest is
// not built: a failed check prints where and what, and is counted for the exit status.

inline int failed_checks = 0;

#define CHECK(condition)                                                                    \
    ((condition) ? true                                                                     \
                 : (std::printf("%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition), \
                    ++failed_checks, false))

// The exit status of a test program: 0 when every check held.
inline int TestResult() {
    if (failed_checks != 0) {
        std::printf("%d checks failed\n", failed_checks);
        return 1;
    }
    std::puts("all checks passed");
    return 0;
}
