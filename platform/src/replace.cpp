// FileReplacement: a new version of a file, unnamed until it is complete.
#include "platform/replace.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fileops.h"
#include "temp_registry.h"

namespace platform {
namespace {

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// ".ri" and six random letters or digits: short enough beside any name.
void RandomName(char (&name)[16]) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char random[6] = {};
  if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    static unsigned counter = 0;
    const unsigned seed = static_cast<unsigned>(getpid()) * 2654435761u + ++counter * 40503u;
    for (std::size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<unsigned char>(seed >> (i * 5));
  }
  std::memcpy(name, ".ri", 3);
  for (std::size_t i = 0; i < sizeof random; ++i) name[3 + i] = letters[random[i] % (sizeof letters - 1)];
  name[9] = '\0';
}

// An unnamed file cannot be made there: the file system (or the kernel) has
// no O_TMPFILE, or /proc is missing, through which it is given a name.
bool NoUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

}  // namespace

FileReplacement::~FileReplacement() { Discard(); }

bool FileReplacement::Fail(const std::string& what, std::string& error) {
  const int reason = errno;
  error = what + ": " + std::strerror(reason);
  Discard();
  errno = reason;
  return false;
}

bool FileReplacement::Begin(const std::string& target, std::string& error) {
  Discard();
  target_ = target;
  const auto slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  base_ = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base_.empty() || base_ == "." || base_ == "..") {
    errno = EISDIR;
    return Fail("cannot replace " + target, error);
  }
  folder_ = FileOpInjected(FileOp::Open) ? -1 : open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) return Fail("cannot open the folder " + folder + " of " + target, error);
  struct stat info {};
  if (fstatat(folder_, base_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(info.st_mode)) {
    errno = S_ISDIR(info.st_mode) ? EISDIR : EEXIST;
    return Fail("cannot replace " + target + ", which is not a regular file", error);
  }
  bool unsupported = false;
  if (CreateUnnamed(error, unsupported)) return true;
  if (!unsupported) return false;
  return CreateNamed(error);
}

bool FileReplacement::CreateUnnamed(std::string& error, bool& unsupported) {
  // The name is given through /proc; without it an unnamed file is no use.
  if (access("/proc/self/fd", X_OK) != 0) {
    unsupported = true;
    return false;
  }
  fd_ = FileOpInjected(FileOp::CreateUnnamed) ? -1 : openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd_ >= 0) return true;
  unsupported = NoUnnamedFiles(errno);
  if (!unsupported) return Fail("cannot create the new version of " + target_, error);
  return false;
}

bool FileReplacement::CreateNamed(std::string& error) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    RandomName(temp_);
    // Made and noted for the signal handler in one step, so that a signal
    // can neither leave it behind nor remove another's file.
    temps::SignalBlock block;
    if (FileOpInjected(FileOp::CreateTemp)) break;
    fd_ = openat(folder_, temp_, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0 && errno == EEXIST) continue;
    if (fd_ < 0) break;
    named_ = true;
    slot_ = temps::Register(folder_, temp_);
    if (slot_ < 0) {
      errno = EMFILE;
      break;
    }
    return true;
  }
  return Fail("cannot create the new version of " + target_, error);
}

bool FileReplacement::Write(const void* data, std::size_t size, std::string& error) {
  const char* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    if (fd_ < 0) {
      errno = EBADF;
      return Fail("cannot write the new version of " + target_, error);
    }
    const int injected = FileOpFault(FileOp::Write);
    if (injected != 0) {  // as a full disk: part of it is stored first
      (void)!write(fd_, bytes + done, (size - done) / 2);
      errno = injected;
      return Fail("cannot write the new version of " + target_, error);
    }
    const ssize_t n = write(fd_, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return Fail("cannot write the new version of " + target_, error);
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool FileReplacement::Commit(std::string& error) {
  if (fd_ < 0) {
    errno = EBADF;
    return Fail("cannot replace " + target_ + " (nothing was written)", error);
  }
  struct stat old {};
  const bool exists = fstatat(folder_, base_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists && !S_ISREG(old.st_mode)) {
    errno = EEXIST;
    return Fail("cannot replace " + target_ + ", which is no longer a regular file", error);
  }
  if (exists && fchown(fd_, old.st_uid, old.st_gid) != 0)
    (void)!fchown(fd_, static_cast<uid_t>(-1), old.st_gid);  // the group alone, where we may
  if (FileOpInjected(FileOp::Chmod) || fchmod(fd_, exists ? old.st_mode & 07777 : NewFileMode()) != 0)
    return Fail("cannot set the permissions of the new version of " + target_, error);
  if (FileOpInjected(FileOp::Sync) || fsync(fd_) != 0)
    return Fail("cannot write the new version of " + target_ + " to the disk", error);
  if (!NameOverTarget(exists, error)) return false;
  close(fd_);  // synced above; closing cannot lose anything now
  fd_ = -1;
  // Makes the new entry durable; the file is replaced either way.
  if (!FileOpInjected(FileOp::SyncFolder)) fsync(folder_);
  close(folder_);
  folder_ = -1;
  return true;
}

bool FileReplacement::NameOverTarget(bool targetExists, std::string& error) {
  const std::string what = "cannot put the new version of " + target_ + " in place";
  if (named_) {
    if (FileOpInjected(FileOp::Rename) || renameat(folder_, temp_, folder_, base_.c_str()) != 0)
      return Fail(what, error);
    named_ = false;
    temps::Unregister(slot_);
    slot_ = -1;
    return true;
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  const auto link = [&](const char* name) {
    if (FileOpInjected(FileOp::Link)) return false;
    return linkat(AT_FDCWD, self.c_str(), folder_, name, AT_SYMLINK_FOLLOW) == 0;
  };
  // A new file takes its name at once; none can be replaced by an unnamed
  // file, so the new version gets a short name first and is renamed over the
  // old one, with signals held back between the two calls.
  if (!targetExists) {
    if (link(base_.c_str())) return true;
    if (errno != EEXIST) return Fail(what, error);
  }
  temps::SignalBlock block;
  for (int attempt = 0;; ++attempt) {
    RandomName(temp_);
    if (link(temp_)) break;
    if (errno != EEXIST || attempt == 100) return Fail(what, error);
  }
  if (FileOpInjected(FileOp::Rename) || renameat(folder_, temp_, folder_, base_.c_str()) != 0) {
    const int reason = errno;
    unlinkat(folder_, temp_, 0);
    errno = reason;
    return Fail(what, error);
  }
  return true;
}

void FileReplacement::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (named_ && !FileOpInjected(FileOp::Remove)) unlinkat(folder_, temp_, 0);
  named_ = false;
  temps::Unregister(slot_);
  slot_ = -1;
  if (folder_ >= 0) close(folder_);
  folder_ = -1;
}

}  // namespace platform
