/*
 * Checks the trace switch on every call, then writes the prefix, the formatted text and a newline
 * to stdout.
 */
#include "trace.h"

#include <cstdarg>
#include <cstdio>

#include "test_controls.h"

void Trace(const char* format, ...) {
    if (!TraceEnabled()) {
        return;
    }
    std::fputs("[stand-in] ", stdout);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stdout, format, arguments);
    va_end(arguments);
    std::fputc('\n', stdout);
}
