#pragma once

// The convention of Lunar Compress's entry points. On 32-bit x86 Windows the library is
// stdcall (the callee pops its arguments); a pointer declared with any other convention
// survives a call or two and then corrupts the stack, so every typed entry point and the
// stand-in library use this one macro. Everywhere else there is one convention and the macro
// is empty.
#if defined(_WIN32) && defined(__i386__)
#define LUNAR_CALL __stdcall
#elif defined(_WIN32) && defined(_M_IX86)
#define LUNAR_CALL __stdcall
#else
#define LUNAR_CALL
#endif
