/*
 * Formats into a fixed buffer and answers the characters stored, not those wanted: with capacity
 * 4, "hello" is stored as "hel" and answers 3; a formatting error leaves an empty string.
 */
#include "platform/format.h"

#include <cstdarg>
#include <cstdio>

namespace platform {

int wsprintf(char* out, std::size_t capacity, const char* format, ...) noexcept {
  if (capacity == 0) return 0;
  va_list args;
  va_start(args, format);
  const int wanted = std::vsnprintf(out, capacity, format, args);
  va_end(args);
  if (wanted < 0) {
    out[0] = '\0';
    return 0;
  }
  const auto written = static_cast<std::size_t>(wanted) < capacity ? wanted
                                                                     : static_cast<int>(capacity - 1);
  return written;
}

}  // namespace platform
