// Files the way the settings rewrites need them: the path a name finally
// leads to (following only the links that are safe to follow), the lock that
// serialises the rewrites of one file, and a folder made durable.
#pragma once
#include <string>

#pragma GCC visibility push(default)
namespace platform {

// Follows the symbolic links in path, in every part of it, to the path with
// none left (relative links from the link's own folder). A missing last part
// ends the walk there: that file is to be made. A link is followed only where
// the kernel's protected_symlinks rule lets this user follow it: the link is
// the user's own, or its folder is not both sticky and writable by everybody,
// or the link's owner owns that folder. Otherwise, and for a missing folder,
// a loop or a name too long, answers false, error names the path and the
// reason, and errno is that reason (EACCES for a link refused).
bool FinalPath(const std::string& path, std::string& final, std::string& error);

// Makes the folder that holds path durable (its new entries survive a
// crash); a file system that cannot sync a folder loses nothing by it.
void SyncFolderOf(const std::string& path);

// The advisory lock that a rewrite of a file holds from reading its old
// content until the new one is in place, so that rewrites by other processes
// wait for it and none undoes another's change. It is an flock on a lock file
// beside the file (".NAME.lock"), which Release removes again; a process that
// dies holding it leaves the empty lock file, which the next rewrite takes
// over. Programs other than these rewrites do not look at it.
class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { Release(); }

  // Waits for the lock of the file at path (a final path).
  bool Acquire(const std::string& path, std::string& error);
  void Release() noexcept;

  // The lock file's name in the file's folder.
  static std::string LockName(const std::string& path);

 private:
  int folder_ = -1;
  int fd_ = -1;
  std::string name_;
};

}  // namespace platform
#pragma GCC visibility pop
