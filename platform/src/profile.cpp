/*
 * Finds one number in an INI file: LineScanner feeds each line to a LineShape, and the first
 * matching key under a matching header gives the value.
 */
#include "platform/profile.h"

#include <fcntl.h>
#include <unistd.h>

#include "profile_lines.h"

namespace platform {

unsigned GetPrivateProfileInt(const char* section, const char* key, int defaultValue,
                              const char* fileName) noexcept {
  // Negative defaults wrap: with a 32-bit unsigned, -1 is returned as 4294967295.
  const auto fallback = static_cast<unsigned>(defaultValue);
  if (section == nullptr || key == nullptr || fileName == nullptr) return fallback;
  const int fd = open(fileName, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fallback;
  ini::LineShape shape(ini::TrimBlanks(section), ini::TrimBlanks(key));
  ini::LineScanner scanner(fd);
  ini::Line line;
  bool inSection = false;
  unsigned value = fallback;
  while (scanner.Next(shape, line)) {
    if (shape.Header()) {
      inSection = shape.HeaderMatches();
    } else if (inSection && shape.KeyMatches()) {
      // A matching key without leading digits gives 0, not the default.
      value = shape.Number();
      break;
    }
  }
  close(fd);
  return value;
}

}  // namespace platform
