#include "platform/files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/fileops.h"

namespace platform {
namespace {

// A failure that a test asks for in the operation about to run: sets errno
// and answers true.
bool Injected(FileOp op) {
  const int error = FileOpFault(op);
  if (error == 0) return false;
  errno = error;
  return true;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, const std::string& content) {
  std::size_t done = 0;
  while (done < content.size()) {
    if (Injected(FileOp::Write)) {  // as a full disk: part of the content is stored
      (void)!write(fd, content.data() + done, (content.size() - done) / 2);
      return false;
    }
    const ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string FinalPath(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info {};
    if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t n = readlink(current.c_str(), target.data(), PATH_MAX);
    if (n <= 0) break;
    std::string next(target.data(), static_cast<std::size_t>(n));
    current = next.front() == '/' ? next : FolderOf(current) + "/" + next;
  }
  return current;
}

bool ReadWholeFile(const std::string& path, std::string& content, bool* exists) {
  content.clear();
  const int fd = Injected(FileOp::Open) ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *exists = false;
    return errno == ENOENT;
  }
  *exists = true;
  char buffer[65536];
  for (;;) {
    const ssize_t n = Injected(FileOp::Read) ? -1 : read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return true;
}

bool ReplaceFile(const std::string& path, const std::string& content) {
  struct stat old {};
  const bool existed = stat(path.c_str(), &old) == 0;
  if (existed && !S_ISREG(old.st_mode)) return false;

  const std::string folder = FolderOf(path);
  const auto slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temporary = folder + "/." + base + ".XXXXXX";
  // O_EXCL: never an existing file
  const int fd = Injected(FileOp::CreateTemp) ? -1 : mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;

  bool ok = !Injected(FileOp::Chmod) && fchmod(fd, existed ? (old.st_mode & 07777) : NewFileMode()) == 0;
  if (ok && existed) (void)!fchown(fd, old.st_uid, old.st_gid);  // kept where we may
  ok = ok && WriteAll(fd, content) && !Injected(FileOp::Sync) && fsync(fd) == 0;
  ok = close(fd) == 0 && !Injected(FileOp::Close) && ok;
  ok = ok && !Injected(FileOp::Rename) && rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    if (!Injected(FileOp::Remove)) unlink(temporary.c_str());
    return false;
  }
  // Make the rename itself durable; the file is already replaced either way.
  SyncFolderOf(path);
  return true;
}

void SyncFolderOf(const std::string& path) {
  const int dir =
      Injected(FileOp::SyncFolder) ? -1 : open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

}  // namespace platform
