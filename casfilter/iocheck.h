// The check after every file operation: a pending failure ends in the
// runtime-error stop, located at the check that found it.
#pragma once

// Stops when PendingIoError is not 0; the location is the caller's.
[[gnu::noinline]] void IoCheck();
// The same, with the location given.
void IoCheckAt(const void* where);
