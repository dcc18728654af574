// The runtime-error stop: a system-modal box with the library's message, then
// the end of the host's process with the error code as its exit status.
#pragma once
#include <cstdint>
#include <string>

// Where a failed check lies in the library's code: a code unit and an offset.
struct CodeLocation {
  std::uint16_t Segment = 0;
  std::uint16_t Offset = 0;
};

// The location of a code address in the library that holds it: the offset
// from the library's load address, split into a 64 KiB unit and an offset.
CodeLocation LocationOf(const void* codeAddress);

// The message of the runtime-error box. Each filter words its own and hands
// it over at start-up; until one is handed over the box says "Runtime error".
using RuntimeErrorTextFunc = std::string (*)(std::uint16_t code, CodeLocation where);
void SetRuntimeErrorText(RuntimeErrorTextFunc text);

// Shows the filter's message in a system-modal stop box with the default
// caption and ends the process with the code. No exit procedure runs.
[[noreturn]] void RuntimeErrorStop(std::uint16_t code, const void* failedAt);
