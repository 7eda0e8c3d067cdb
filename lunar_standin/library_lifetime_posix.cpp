// The library's load and unload, as the dynamic loader runs them on POSIX systems.

#include "trace.h"

namespace {

__attribute__((constructor)) void OnLibraryLoaded() { Trace("loaded"); }

__attribute__((destructor)) void OnLibraryUnloaded() { Trace("unloaded"); }

}  // namespace
