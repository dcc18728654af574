#include "output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The temporary file, for the signal handler to remove.
char pendingTemp[4096];

extern "C" void RemoveTempAndDie(int signal) {
  if (pendingTemp[0] != '\0') unlink(pendingTemp);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void WatchSignals(const std::string& temp) {
  if (temp.size() >= sizeof pendingTemp) return;
  std::memcpy(pendingTemp, temp.c_str(), temp.size() + 1);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(signal, &RemoveTempAndDie);
}

void UnwatchSignals() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(signal, SIG_DFL);
  pendingTemp[0] = '\0';
}

}  // namespace

Output::~Output() { Discard(); }

bool Output::Open(const std::string& path, std::string& error) {
  if (path.empty() || path == "-") return true;
  const fs::path target(path);
  if (fs::is_directory(target)) {
    error = "cannot write to " + path + ": it is a directory; give a file name to -o";
    return false;
  }
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string name = (dir / ('.' + target.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(name.data());  // created exclusively
  if (fd < 0) {
    error = "cannot create a file in " + dir.string() + " for " + path + ": " + std::strerror(errno);
    return false;
  }
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  stream_ = fdopen(fd, "w");
  if (stream_ == nullptr) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    close(fd);
    unlink(name.c_str());
    stream_ = stdout;
    return false;
  }
  path_ = path;
  temp_ = name;
  WatchSignals(temp_);
  return true;
}

bool Output::Commit(std::string& error) {
  if (!ToFile()) {
    if (std::fflush(stdout) != 0) {
      error = std::string("cannot write the output: ") + std::strerror(errno);
      return false;
    }
    return true;
  }
  if (temp_.empty()) return true;
  bool ok = std::fflush(stream_) == 0 && fsync(fileno(stream_)) == 0;
  ok = std::fclose(stream_) == 0 && ok;
  stream_ = nullptr;
  if (ok && std::rename(temp_.c_str(), path_.c_str()) == 0) {
    temp_.clear();
    UnwatchSignals();
    return true;
  }
  error = "cannot write " + path_ + ": " + std::strerror(errno) + "; it is left as it was";
  Discard();
  return false;
}

void Output::Discard() {
  if (temp_.empty()) return;
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  unlink(temp_.c_str());
  temp_.clear();
  UnwatchSignals();
}
