/*
 * Small character, clock and bell routines that keep no state between calls.
 */
#include "platform/chars.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace platform {

bool IsCharAlpha(std::uint8_t c) noexcept {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  // From 0xC0 up, Windows-1252 has only letters but for the multiplication and division signs.
  if (c >= 0xC0) return c != 0xD7 && c != 0xF7;
  switch (c) {
    case 0x83: case 0x8A: case 0x8C: case 0x8E:
    case 0x9A: case 0x9C: case 0x9E: case 0x9F:
    case 0xAA: case 0xB5: case 0xBA:
      return true;
    default:
      return false;
  }
}

void AnsiToOem(const char* from, char* to) noexcept {
  // The bytes stay as they are; memmove allows overlapping buffers, and the + 1 takes the closing
  // zero along.
  if (from != to) std::memmove(to, from, std::strlen(from) + 1);
}

std::uint32_t GetTickCount() noexcept {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Wraps to 0 after 2^32 milliseconds, about 49.7 days.
  return static_cast<std::uint32_t>(now.tv_sec * 1000u + now.tv_nsec / 1000000);
}

void MessageBeep(unsigned) noexcept {
  // The terminal bell, where there is a terminal to ring.
  if (isatty(STDERR_FILENO)) {
    std::fputc('\a', stderr);
    std::fflush(stderr);
  }
}

}  // namespace platform
