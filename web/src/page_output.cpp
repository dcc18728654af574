#include "page_output.h"

#include <sys/types.h>

#include "page_imports.h"

namespace {

constexpr std::size_t BlockSize = 1 << 20;
// The stream's buffer: given explicitly, as the C library's default for a
// stream of its own making is small.
char buffer[BlockSize];

ssize_t WriteToPage(void*, const char* data, std::size_t size) {
  page_output(data, size);
  return static_cast<ssize_t>(size);
}

}  // namespace

std::FILE* OpenPageOutput() {
  cookie_io_functions_t functions{};
  functions.write = &WriteToPage;
  std::FILE* out = fopencookie(nullptr, "w", functions);
  if (out != nullptr) std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
  return out;
}
