#pragma once

// Prints "[stand-in] " and the formatted text as one line on standard output, when the trace is
// switched on (LUNAR_STANDIN_TRACE=1). It goes through the C runtime's own stdout, the stream
// the tool prints its report on, so the two interleave in the order things happened.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
