/*
 * Builds a file's new contents in an unnamed file and renames it over the target in one step.
 * Begin opens fd_, Write adds to it, and Commit or Discard closes it; the target is untouched
 * until Commit.
 */
#include "replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool FileReplacement::Begin(const std::string& target, std::string& error) {
  target_ = target;
  const auto slash = target.rfind('/');
  folder_ = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  // Opened in the target's folder because link and rename cannot cross file systems.
  fd_ = open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd_ < 0) error = std::strerror(errno);
  return fd_ >= 0;
}

bool FileReplacement::Write(const void* data, std::size_t size, std::string& error) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool FileReplacement::Commit(std::string& error) {
  struct stat old {};
  if (stat(target_.c_str(), &old) == 0) {
    fchmod(fd_, old.st_mode & 07777);
    (void)!fchown(fd_, old.st_uid, old.st_gid);
  } else {
    // The mask can be read only by setting it, so it is put back at once.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
  }
  const std::string proc = "/proc/self/fd/" + std::to_string(fd_);
  const std::string temp = folder_ + "/.refimport-" + std::to_string(getpid());
  // linkat cannot replace an existing name, hence the temporary one and the rename.
  bool ok = fsync(fd_) == 0 && linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0;
  if (ok && rename(temp.c_str(), target_.c_str()) != 0) {
    ok = false;
    // unlink may overwrite the errno reported below.
    const int saved = errno;
    unlink(temp.c_str());
    errno = saved;
  }
  if (!ok) error = std::strerror(errno);
  close(fd_);
  fd_ = -1;
  return ok;
}

void FileReplacement::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}
