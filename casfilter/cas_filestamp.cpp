#include "cas_filestamp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cas_crc32.h"

namespace {

bool ReadFully(int fd, void* buffer, std::size_t size) {
  auto* bytes = static_cast<char*>(buffer);
  while (size > 0) {
    const ssize_t n = read(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::int16_t CheckOpenFile(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return IntegrityUnreadable;
  if (info.st_size < static_cast<off_t>(StampSize)) return IntegrityNoStamp;
  std::size_t left = static_cast<std::size_t>(info.st_size) - StampSize;  // bytes under the CRC
  std::uint32_t crc = 0;
  unsigned char block[16384];  // on the stack: a static block would be fresh pages at every load
  // The last block takes the stamp along with the bytes before it: one read fewer.
  while (left + StampSize > sizeof block) {
    const std::size_t n = left < sizeof block ? left : sizeof block;
    if (!ReadFully(fd, block, n)) return IntegrityUnreadable;
    crc = Crc32(crc, block, n);
    left -= n;
  }
  if (!ReadFully(fd, block, left + StampSize)) return IntegrityUnreadable;
  crc = Crc32(crc, block, left);
  const unsigned char* stamp = block + left;
  if (std::memcmp(stamp, StampMagic, sizeof StampMagic) != 0) return IntegrityNoStamp;
  const std::uint32_t stored = stamp[4] | stamp[5] << 8 | stamp[6] << 16 | static_cast<std::uint32_t>(stamp[7]) << 24;
  return stored == crc ? 0 : IntegrityMismatch;
}

}  // namespace

std::int16_t CheckFileStamp(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return IntegrityUnreadable;
  const std::int16_t result = CheckOpenFile(fd);
  close(fd);
  return result;
}
