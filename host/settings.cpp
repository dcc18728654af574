/*
 * Settles which settings file to use and tests it up front, then turns the failure record kept by
 * the platform layer into answers for the host. A path, given or built from the environment, is
 * resolved to the file its links lead to, and the tests run on that file while messages also name
 * the unresolved path. The first step that fails fills error and ends the work with an empty path.
 * No descriptor stays open afterwards.
 */
#include "settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/filefailure.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* NameAnother = "name another file with --settings FILE";

// "a/b.ini" gives "a", "/b.ini" gives "/" and a bare "b.ini" gives ".", so the result is never
// empty.
std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Needs no case for links, since the mode comes from stat, which follows them.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// The folder for the default settings file, created when missing.
bool DefaultFolder(fs::path& dir, std::string& error) {
  // A relative or empty XDG_CONFIG_HOME counts as unset, and HOME is tried next.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
    dir = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    dir = fs::path(home) / ".config";
  } else {
    error = "no configuration directory: set HOME or XDG_CONFIG_HOME, or pass --settings FILE";
    return false;
  }
  std::error_code ec;
  // A folder that already exists is no error here.
  fs::create_directories(dir, ec);
  if (ec) {
    error = "cannot create the settings folder " + dir.string() + ": " + ec.message() +
            "; create it yourself or " + NameAnother;
    return false;
  }
  return true;
}

// Checks the file (at final, its links followed) that path names.
bool CheckFile(const std::string& path, const std::string& final, bool create, bool forWriting,
               std::string& error) {
  struct stat info {};
  if (stat(final.c_str(), &info) != 0) {
    if (errno != ENOENT) {
      error = "cannot reach the settings file " + path + ": " + std::strerror(errno) + "; " + NameAnother;
      return false;
    }
    // Create the default one empty; never truncate one that exists.
    const int fd = create ? open(final.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666) : 0;
    // A named file that is missing leaves fd at 0 and passes. EEXIST means something took the name
    // after the stat, which is accepted.
    if (fd < 0 && errno != EEXIST) {
      error = "cannot create the settings file " + path + ": " + std::strerror(errno) + "; " + NameAnother;
      return false;
    }
    // Without create, fd is only a placeholder 0; closing it would close standard input.
    if (create && fd >= 0) close(fd);
  } else if (!S_ISREG(info.st_mode)) {
    error = "the settings file " + path + " is " + KindOf(info.st_mode) + "; name a regular file with --settings FILE";
    return false;
  } else if (const int fd = open(final.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); fd < 0) {
    error = "cannot read the settings file " + path + ": " + std::strerror(errno) +
            "; give yourself read permission on it or " + NameAnother;
    return false;
  } else {
    // The open only proved read permission.
    close(fd);
  }
  const std::string folder = FolderOf(final);
  // Replacing a file needs write and search permission on its folder, here that of the link's
  // target. AT_EACCESS tests the effective IDs, as a real open would.
  if (forWriting && faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    error = "cannot write in the folder " + folder + " of the settings file " + path + ": " +
            std::strerror(errno) +
            "; the options are stored by replacing the file there, so make the folder writable or " +
            NameAnother + " in another folder";
    return false;
  }
  return true;
}

}  // namespace

std::string ResolveSettingsFile(const std::string& named, bool forWriting, std::string& error) {
  std::string path = named;
  if (path.empty()) {
    fs::path dir;
    if (!DefaultFolder(dir, error)) return "";
    path = (dir / "refimport.ini").string();
  }
  std::string final, why;
  if (!platform::FinalPath(path, final, why)) {
    error = "the settings file " + path + " cannot be used: " + why + "; " +
            (errno == EACCES ? "name the file itself with --settings FILE if you trust it"
                             : "check the path, or " + std::string(NameAnother));
    return "";
  }
  // Only the default file, used when named is empty, is created.
  if (!CheckFile(path, final, named.empty(), forWriting, error)) return "";
  return path;
}

std::string StopCause(int exitCode) {
  const platform::FileFailure failure = platform::LastFileFailure();
  // Exit code 0 always gives an empty text, since a zero stopCode is refused first.
  if (failure.serial == 0 || failure.stopCode == 0 || failure.stopCode != exitCode) return "";
  return failure.text;
}

unsigned FileFailures() { return platform::LastFileFailure().serial; }
