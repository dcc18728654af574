// line_floor FILE: the floor the benchmark measures against. Reads the file in
// 64 KiB blocks, finds each line end (CR, the filters' line end) with memchr
// and looks for "COPYRIGHT" in each line: the least any reader of these
// formats has to do. Prints the counts so that nothing is optimised away.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: line_floor FILE\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  constexpr std::size_t BlockSize = 64 * 1024;
  std::vector<char> buffer(2 * BlockSize);  // a line cut by the block end moves to the front
  std::size_t kept = 0;
  long lines = 0;
  long marks = 0;
  for (;;) {
    if (kept == BlockSize) kept = 0;  // a line this long is cut; the floor does not care
    const ssize_t n = read(fd, buffer.data() + kept, BlockSize);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::perror(argv[1]);
      return 1;
    }
    const char* p = buffer.data();
    const char* end = buffer.data() + kept + n;
    for (;;) {
      const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)));
      if (cr == nullptr && n > 0) break;
      const char* lineEnd = cr != nullptr ? cr : end;
      ++lines;
      marks += std::string_view(p, static_cast<std::size_t>(lineEnd - p)).find("COPYRIGHT") != std::string_view::npos;
      if (cr == nullptr) break;
      p = cr + 1;
    }
    if (n == 0) break;
    kept = static_cast<std::size_t>(end - p);
    std::memmove(buffer.data(), p, kept);
  }
  close(fd);
  std::printf("%ld lines, %ld with COPYRIGHT\n", lines, marks);
  return 0;
}
