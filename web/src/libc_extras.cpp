// What Emscripten's C library declares but does not define, for the platform
// layer's own use.
#include <stddef.h>
#include <sys/random.h>
#include <unistd.h>

// Random bytes from the browser's generator, at most 256 in one call.
extern "C" ssize_t getrandom(void* buffer, size_t size, unsigned /*flags*/) {
  if (size > 256) size = 256;
  if (getentropy(buffer, size) != 0) return -1;
  return static_cast<ssize_t>(size);
}
