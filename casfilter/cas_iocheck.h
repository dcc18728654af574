// The check after every file operation: a pending failure ends in the
// runtime-error stop, located at the check that found it.
#pragma once
#include <cstdint>
#include <string>

#include "runerror.h"

// The filter's message of the runtime-error box, "Runtime error 104 at
// 0000:1A2B." (the start-up hands it to the contract).
std::string CasRuntimeErrorText(std::uint16_t code, CodeLocation where);

// Stops when PendingIoError is not 0; the location is the caller's.
[[gnu::noinline]] void IoCheck();
// The same, with the location given.
void IoCheckAt(const void* where);
