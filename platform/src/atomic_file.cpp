// The final path of a settings file, its rewrite lock, a durable folder.
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/fileops.h"
#include "platform/files.h"

namespace platform {
namespace {

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The parts of a path between its slashes, last first (a stack).
void PushParts(const std::string& path, std::vector<std::string>& stack) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  stack.insert(stack.end(), parts.rbegin(), parts.rend());
}

// Whether the kernel's protected_symlinks rule lets this user follow the link
// (described by link) that lies in folder.
bool MayFollow(const struct stat& link, const std::string& folder, std::string& why) {
  if (link.st_uid == geteuid()) return true;
  struct stat dir {};
  if (stat(folder.c_str(), &dir) != 0) return true;  // the kernel will say what is wrong
  const bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
  if (!shared || link.st_uid == dir.st_uid) return true;
  why = "it lies in " + folder + ", a sticky folder that everybody may write to, and belongs to user " +
        std::to_string(link.st_uid) + ", who owns neither you nor that folder";
  return false;
}

// Keeps errno.
std::string Reason(const std::string& path, int error) {
  std::string text = "cannot reach " + path + ": " + std::strerror(error);
  errno = error;
  return text;
}

}  // namespace

bool FinalPath(const std::string& path, std::string& final, std::string& error) {
  if (path.empty()) {
    error = "no file name given";
    errno = ENOENT;
    return false;
  }
  std::string done = path.front() == '/' ? "/" : "";  // no link left in it
  std::vector<std::string> rest;
  PushParts(path, rest);
  int links = 0;
  while (!rest.empty()) {
    const std::string part = rest.back();
    rest.pop_back();
    if (part == ".") continue;
    const std::string next = Joined(done, part);
    struct stat info {};
    if (lstat(next.c_str(), &info) != 0) {
      if (errno == ENOENT && rest.empty()) {  // the file is to be made
        final = next;
        return true;
      }
      const int reason = errno;
      error = Reason(next, reason);
      errno = reason;
      return false;
    }
    if (!S_ISLNK(info.st_mode)) {
      done = next;
      continue;
    }
    std::string why;
    if (++links > 40) {
      error = Reason(path, ELOOP);
      errno = ELOOP;
      return false;
    }
    if (!MayFollow(info, done.empty() ? "." : done, why)) {
      error = "refusing to follow the symbolic link " + next + ": " + why;
      errno = EACCES;
      return false;
    }
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t n = readlink(next.c_str(), target.data(), PATH_MAX);
    if (n <= 0) {
      if (n == 0) errno = ENOENT;
      error = Reason(next, errno);
      return false;
    }
    const std::string to(target.data(), static_cast<std::size_t>(n));
    if (to.front() == '/') done = "/";
    PushParts(to, rest);
  }
  final = done.empty() ? "." : done;
  return true;
}

void SyncFolderOf(const std::string& path) {
  const int dir =
      FileOpInjected(FileOp::SyncFolder) ? -1 : open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

std::string FileLock::LockName(const std::string& path) {
  const std::string base = BaseOf(path);
  std::string name = "." + base + ".lock";
  if (name.size() <= NAME_MAX) return name;
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a: a long name gets a short lock name
  for (const char c : base) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return ".ri" + std::string(hex) + ".lock";
}

bool FileLock::Acquire(const std::string& path, std::string& error) {
  Release();
  name_ = LockName(path);
  const std::string where = Joined(FolderOf(path), name_);
  folder_ = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int attempt = 0; folder_ >= 0 && attempt < 1000; ++attempt) {
    // Opened for reading only, and never through a link, never a FIFO.
    constexpr int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    if (FileOpInjected(FileOp::Lock)) break;
    fd_ = openat(folder_, name_.c_str(), flags | O_CREAT, 0666);
    if (fd_ < 0 && errno == EACCES) fd_ = openat(folder_, name_.c_str(), flags);  // another's, in a shared folder
    if (fd_ < 0) break;
    struct stat held {}, named {};
    if (fstat(fd_, &held) != 0 || !S_ISREG(held.st_mode)) {
      errno = EEXIST;
      break;
    }
    int locked;
    do locked = flock(fd_, LOCK_EX);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) break;
    // The holder before us may have removed the lock file: then it is not
    // the lock any more, and the one now under the name is.
    if (fstatat(folder_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
      return true;
    close(fd_);
    fd_ = -1;
  }
  const int reason = errno;
  Release();
  error = "cannot lock " + path + " with " + where + ": " + std::strerror(reason);
  errno = reason;
  return false;
}

void FileLock::Release() noexcept {
  if (fd_ >= 0) {
    unlinkat(folder_, name_.c_str(), 0);  // while still held; fails harmlessly where it is another's
    close(fd_);
  }
  fd_ = -1;
  if (folder_ >= 0) close(folder_);
  folder_ = -1;
}

}  // namespace platform
