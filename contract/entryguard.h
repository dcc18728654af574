// The guard around every exported entry point: an exception that escapes the
// filter's code ends in the runtime-error stop with a code, never in
// std::terminate and never unnoticed.
#pragma once
#include <cstdint>

// The codes of the stop: a memory request that failed (std::bad_alloc), and
// any other exception that the filter's code let through.
inline constexpr std::uint16_t EscapedAllocationFailure = 203;
inline constexpr std::uint16_t EscapedException = 217;

// Called from the handler of a guard: the runtime-error stop with the code
// of the exception being handled, located at the entry point that called it.
[[noreturn]] void EscapedExceptionStop() noexcept;

// Runs the body of an entry point under the guard.
template <typename Body>
auto GuardEntry(Body body) noexcept -> decltype(body()) {
  try {
    return body();
  } catch (...) {
    EscapedExceptionStop();
  }
}
