// Build tool: appends the integrity stamp to a built plug-in. A file that
// already carries a valid stamp is left alone.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "cas_crc32.h"
#include "cas_filestamp.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
    return 2;
  }
  if (CheckFileStamp(argv[1]) == 0) return 0;
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<char> content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.eof() && in.fail()) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 1;
  }
  const std::uint32_t crc = Crc32(0, content.data(), content.size());
  char stamp[StampSize];
  for (std::size_t i = 0; i < sizeof StampMagic; ++i) stamp[i] = StampMagic[i];
  for (int i = 0; i < 4; ++i) stamp[4 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
  std::ofstream out(argv[1], std::ios::binary | std::ios::app);
  out.write(stamp, sizeof stamp);
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
