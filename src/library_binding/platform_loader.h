#pragma once

// The three operations the binding needs of the platform's dynamic loader. Exactly one
// implementation is compiled in: platform_loader_posix.cpp (dlopen) or
// platform_loader_windows.cpp (LoadLibraryA); the unit tests link a fake in their place.

// Opaque handle of a loaded library; null means "not loaded".
using PlatformModule = void*;

// A code address as the loader hands it out. It has no usable signature: the binding casts it
// to the entry point's real type in one place.
using PlatformCodeAddress = void (*)();

// Loads a library by its bare name ("Lunar Compress": no directory, no extension) and takes
// one reference on it. Returns null when no library can be loaded under that name.
PlatformModule PlatformLoadLibrary(const char* bare_name);

// Returns the address of the export named exactly `export_name`, or null when there is none.
PlatformCodeAddress PlatformResolveExport(PlatformModule module, const char* export_name);

// Releases the reference that one successful PlatformLoadLibrary took. The outcome is not
// reported: the binding forgets the handle whatever happens.
void PlatformUnloadLibrary(PlatformModule module);
