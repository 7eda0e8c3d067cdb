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
//   LUNAR_STANDIN_RESULT_SIZE=<decimal>  LunarDecompress and LunarRecompress do their work as
//                                        usual, never writing past their limit, and then return
//                                        this number in place of their own result, whether the
//                                        work succeeded or not; decompressing sets the end
//                                        position all the same (at the offset when no block
//                                        decoded). LUNAR_STANDIN_FAIL_CALL wins over it.
//   LUNAR_STANDIN_TRACE=1                every call, and the library's load and unload, prints
//                                        one line on standard output
//   LUNAR_STANDIN_SHOW_DLL_DIRECTORY=1   (Windows) the load prints one line with the folder that
//                                        the loading program's DLL directory names, resolved
//                                        from the current directory as Windows resolves a path
//
// A flag counts only when it is exactly "1"; a number that is not a plain decimal of at most
// 32 bits is ignored.

uint32_t ReportedVersion();
bool OpenShouldFail();
bool CallsShouldFail();
std::optional<uint32_t> ResultSizeOverride();
bool TraceEnabled();
bool DllDirectoryShown();
