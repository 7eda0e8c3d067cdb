#pragma once

#include <cstdint>
#include <optional>

// Switches that let the tests steer the stand-in from the tool's environment. The tool itself
// reads none of them; the stand-in reads them anew on every call, so a test needs nothing but
// the environment it starts the tool with.
//
//   LUNAR_STANDIN_VERSION=<decimal>      LunarVersion reports this version instead of 100
//   LUNAR_STANDIN_FAIL_OPEN=1            LunarOpenFile fails and opens nothing
//   LUNAR_STANDIN_FAIL_CALL=1            LunarDecompress and LunarRecompress fail (return 0)
//   LUNAR_STANDIN_RESULT_SIZE=<decimal>  a successful LunarDecompress or LunarRecompress does its
//                                        work as usual (never writing past its limit, setting
//                                        the end position) and then returns this size instead
//                                        of the real one; a failed call still returns 0
//   LUNAR_STANDIN_TRACE=1                every call, and the library's load and unload, prints
//                                        one line on standard output
//
// A flag counts only when it is exactly "1"; a number that is not a plain decimal of at most
// 32 bits is ignored.

uint32_t ReportedVersion();
bool OpenShouldFail();
bool CallsShouldFail();
std::optional<uint32_t> ResultSizeOverride();
bool TraceEnabled();
