// printf-style formatting into a caller's buffer, as the plug-ins' messages use it.
#pragma once
#include <cstddef>

#pragma GCC visibility push(default)
namespace platform {

// Formats into out (capacity bytes, NUL included); answers the length written.
// The text is cut, never overrun, when it does not fit.
int wsprintf(char* out, std::size_t capacity, const char* format, ...) noexcept
    __attribute__((format(printf, 3, 4)));

}  // namespace platform
#pragma GCC visibility pop
