#include "output.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Blocks of this size are written to a file or a pipe; a terminal gets each
// text as it comes.
constexpr std::size_t BlockSize = 65536;

OutputFaultHook faultHook = nullptr;
// Standard output holds the references: its close is one of their writes.
bool referencesOnStdout = false;

int Fault(OutputOp op) { return faultHook != nullptr ? faultHook(op) : 0; }

// Writes all of it; answers 0 or the error number.
int WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

std::string Reason(int errorNumber) { return std::strerror(errorNumber); }

// The file an existing path names, its links followed by the kernel (so that
// its protected_symlinks rule holds); the path itself where /proc cannot say.
std::string FinalPath(const std::string& path) {
  const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return path;
  char final[PATH_MAX];
  const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), final, sizeof final);
  close(fd);
  return n > 0 && n < static_cast<ssize_t>(sizeof final) ? std::string(final, static_cast<std::size_t>(n)) : path;
}

}  // namespace

OutputFaultHook SetOutputFaultHook(OutputFaultHook hook) noexcept {
  const OutputFaultHook previous = faultHook;
  faultHook = hook;
  return previous;
}

Output::~Output() {
  Discard();
  if (ownsFd_) close(fd_);
}

bool Output::Open(const std::string& path, std::string& error) {
  if (path.empty() || path == "-") {
    fd_ = STDOUT_FILENO;
    referencesOnStdout = true;
    interactive_ = isatty(fd_) != 0;
    return true;
  }
  path_ = name_ = path;
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      error = "cannot write " + path + ": it is a directory; give a file name to -o";
      return false;
    }
    if (!S_ISREG(info.st_mode)) return OpenDirect(error);
    // The file that standard output or error writes to (-o /dev/stdout):
    // written through that descriptor, as a redirection to it would be.
    for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
      struct stat open {};
      if (fstat(stream, &open) != 0 || open.st_dev != info.st_dev || open.st_ino != info.st_ino) continue;
      fd_ = fcntl(stream, F_DUPFD_CLOEXEC, 0);
      ownsFd_ = fd_ >= 0;
      if (fd_ < 0) error = "cannot write " + path + ": " + Reason(errno);
      return ownsFd_;
    }
    existed_ = true;
  } else if (errno != ENOENT) {
    error = "cannot write " + path + ": " + Reason(errno);
    return false;
  }
  std::string reason;
  const int injected = Fault(OutputOp::Create);
  if (injected != 0 || !replacement_.Begin(existed_ ? FinalPath(path) : path, reason)) {
    error = "cannot write " + path + ": " + Reason(injected != 0 ? injected : errno) +
            (existed_ ? "; it is left as it was" : "");
    return false;
  }
  replacing_ = true;
  return true;
}

// A terminal, pipe or device: written as it is, as "> path" would.
bool Output::OpenDirect(std::string& error) {
  fd_ = open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) {
    error = "cannot write " + path_ + ": " + Reason(errno);
    return false;
  }
  ownsFd_ = true;
  interactive_ = isatty(fd_) != 0;
  return true;
}

bool Output::Terminal() const { return fd_ >= 0 && isatty(fd_) != 0; }

void Output::Put(std::string_view text) {
  if (Failed() || text.empty()) return;
  std::memcpy(Room(text.size()), text.data(), text.size());
  Keep(text.size());
}

// Blocks are written when they reach BlockSize, so that room for a text of up
// to BlockSize always follows the pending ones.
char* Output::Room(std::size_t size) {
  if (capacity_ - used_ < size) {
    Flush();
    used_ = 0;  // after a failure nothing more is kept
    if (capacity_ < size) {
      capacity_ = std::max(size, 2 * BlockSize);
      buffer_.reset(new char[capacity_]);  // not cleared: only what is kept is written
    }
  }
  return buffer_.get() + used_;
}

void Output::Keep(std::size_t n) {
  if (Failed()) return;
  used_ += n;
  if (interactive_ || used_ >= BlockSize) Flush();
}

void Output::Flush() {
  if (used_ == 0 || Failed()) return;
  // An injected failure stores part of the block first, as a full disk does.
  const int injected = Fault(OutputOp::Write);
  const std::size_t size = injected != 0 ? used_ / 2 : used_;
  std::string reason;
  int failure = 0;
  if (replacing_) {
    if (!replacement_.Write(buffer_.get(), size, reason)) failure = errno;
  } else {
    failure = WriteAll(fd_, buffer_.get(), size);
  }
  used_ = 0;
  if (injected != 0 || failure != 0) Fail(injected != 0 ? injected : failure);
}

void Output::Fail(int errorNumber) {
  error_ = "cannot write " + name_ + ": " + Reason(errorNumber);
  if (replacing_) {
    error_ += existed_ ? "; it is left as it was" : "; no file was made";
    Discard();
  }
}

bool Output::Commit(std::string& error) {
  Flush();
  if (!Failed() && replacing_) {
    std::string reason;
    const int injected = Fault(OutputOp::Commit);
    if (injected != 0 || !replacement_.Commit(reason)) Fail(injected != 0 ? injected : errno);
    replacing_ = false;
  } else if (!Failed() && ownsFd_) {
    const int injected = Fault(OutputOp::Close);
    const bool closed = close(fd_) == 0;
    ownsFd_ = false;
    if (injected != 0 || !closed) Fail(injected != 0 ? injected : errno);
  }
  error = error_;
  return !Failed();
}

void Output::Discard() {
  if (!replacing_) return;
  replacement_.Discard();
  replacing_ = false;
}

std::string InputThatIsOutput(const std::string& output, const std::vector<std::string>& inputs) {
  struct stat out {};
  const bool toStdout = output.empty() || output == "-";
  if ((toStdout ? fstat(STDOUT_FILENO, &out) : stat(output.c_str(), &out)) != 0 || !S_ISREG(out.st_mode))
    return "";
  for (const std::string& input : inputs) {
    struct stat in {};
    if ((input == "-" ? fstat(STDIN_FILENO, &in) : stat(input.c_str(), &in)) != 0) continue;
    if (S_ISREG(in.st_mode) && in.st_dev == out.st_dev && in.st_ino == out.st_ino) return input;
  }
  return "";
}

namespace {

extern "C" void CloseStandardOutput() {
  // A closed descriptor with nothing to write is no failure (as "cmd >&-").
  const bool pending = __fpending(stdout) != 0;
  const bool failedBefore = std::ferror(stdout) != 0;
  const int injected = referencesOnStdout ? Fault(OutputOp::Close) : 0;
  const bool closed = std::fclose(stdout) == 0;
  const int error = injected != 0 ? injected : errno;
  if (failedBefore || injected != 0 || (!closed && (pending || error != EBADF))) {
    std::fprintf(stderr, "refimport: cannot write standard output: %s\n",
                 failedBefore && closed ? "a write failed" : std::strerror(error));
    _exit(1);
  }
}

}  // namespace

void CheckStandardOutputAtExit() { std::atexit(&CloseStandardOutput); }
