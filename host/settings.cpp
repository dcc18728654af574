#include "settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

std::string ResolveSettingsFile(const std::string& named, std::string& error) {
  if (!named.empty()) {
    std::error_code ec;
    if (fs::is_directory(named, ec)) {
      error = "the settings file " + named + " is a directory: name a file with --settings";
      return "";
    }
    return named;
  }
  fs::path dir;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
    dir = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    dir = fs::path(home) / ".config";
  } else {
    error = "no configuration directory: set HOME or XDG_CONFIG_HOME, or pass --settings FILE";
    return "";
  }
  std::error_code ec;
  fs::create_directories(dir, ec);
  const fs::path file = dir / "refimport.ini";
  // Create it empty when missing; never truncate one that exists.
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "cannot create the settings file " + file.string() + ": " + std::strerror(errno);
    return "";
  }
  close(fd);
  return file.string();
}
