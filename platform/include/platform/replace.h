// Replacing a file whole: the new version is written where nobody sees it
// and takes the file's name in one step, so a failure, a signal or a crash
// leaves the old version (or the new one) and nothing else.
#pragma once
#include <cstddef>
#include <string>

#pragma GCC visibility push(default)
namespace platform {

// A new version of a file: written to an unnamed temporary (O_TMPFILE) in the
// target's folder and given the target's name only by Commit. Where the file
// system has no unnamed files, the temporary is a short hidden name of its
// own (".ri" and six random characters), made exclusively and removed on
// every signal that ends the process and can be caught.
//
// Every operation consults the file-operation hook (fileops.h) first. A
// failing call answers false with a text that names the file and gives the
// system's reason, and leaves errno set to that reason.
class FileReplacement {
 public:
  FileReplacement() = default;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement();  // Discard()

  // Starts a new version of target, the final path (links already resolved).
  // A target that exists must be a regular file.
  bool Begin(const std::string& target, std::string& error);
  // The temporary's descriptor, -1 when none is begun.
  int Fd() const { return fd_; }
  // Appends all of data (EINTR retried), or fails.
  bool Write(const void* data, std::size_t size, std::string& error);
  // Forces the content to the disk, gives it the replaced file's mode and
  // (where the user may) its owner and group, or 0666 less the umask for a
  // new file, names it over target and makes the folder's entry durable. On
  // failure target is as it was and the temporary is gone.
  bool Commit(std::string& error);
  // Drops the new version; nothing is left behind.
  void Discard();

  const std::string& Target() const { return target_; }

 private:
  bool Fail(const std::string& what, std::string& error);
  bool CreateUnnamed(std::string& error, bool& unsupported);
  bool CreateNamed(std::string& error);
  bool NameOverTarget(bool targetExists, std::string& error);

  std::string target_;
  std::string base_;   // the target's name in its folder
  int folder_ = -1;    // the target's folder
  int fd_ = -1;
  bool named_ = false;  // the temporary has a name of its own (temp_)
  int slot_ = -1;       // its entry in the signal registry
  char temp_[16] = {};
};

}  // namespace platform
#pragma GCC visibility pop
