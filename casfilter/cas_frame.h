// The library frame: start-up, the exit procedure and the heap-error hook.
#pragma once
#include <cstddef>

#include "platform/types.h"

// The whole start-up in its order: the runtime's own state, Overseer, the
// check of the library's file, Casemap, then the filter's own. Answers 1.
int LibraryStartup(platform::ModuleHandle self);
// The same for the filter's core linked into a program (the tests, the fuzz
// targets): no module, and no check of a file of its own, which it has not.
// Whatever an earlier start-up or input left installed is forgotten.
void CasCoreStartup();
// The filter's own start-up: its runtime-error message handed to the
// contract, fresh state, its exit procedure and heap-error hook installed,
// the options to be read.
void CasStartup();
// Releases the working buffers and puts back the previous hook and exit
// procedure.
void CasExitProc();
// A failed request yields null and leaves the out-of-memory state behind.
int CasHeapError(std::size_t size);
