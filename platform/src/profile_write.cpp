// WritePrivateProfileString: one key line changed, every other byte copied,
// in two passes over the old file so that memory does not grow with it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/filefailure.h"
#include "platform/fileops.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/replace.h"
#include "profile_lines.h"

namespace platform {
namespace {

using namespace ini;

bool HasLineEnd(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// The new file is the old one's bytes up to cut, then insert, then the old
// bytes from resume on.
struct Edit {
  std::uint64_t cut = 0, resume = 0;
  std::string insert;
};

// The first pass: where key goes in section. False on a read error.
bool PlanEdit(int old, std::string_view section, std::string_view key, std::string_view value, Edit& edit) {
  LineScanner scanner(old);
  LineShape shape(section, key);
  Line line;
  std::string eol = "\n";  // new lines end as the file's first line does
  bool first = true, inSection = false, firstSectionDone = false, any = false;
  bool haveLast = false;
  Line lastOfSection;  // the first matching section's last non-blank line
  Line last;
  bool lastBlank = true;
  while (scanner.Next(shape, line)) {
    if (first && !line.terminator.empty()) eol = line.terminator;
    first = false;
    any = true;
    last = line;
    lastBlank = shape.Blank();
    if (shape.Header()) {
      if (inSection) firstSectionDone = true;
      inSection = shape.HeaderMatches();
      if (inSection && !firstSectionDone) {
        lastOfSection = line;
        haveLast = true;
      }
      continue;
    }
    if (!inSection) continue;
    if (shape.KeyMatches()) {  // keeps the key as written and the blanks after "="
      edit = {shape.ValueFrom(), line.textEnd, std::string(value)};
      return true;
    }
    if (!firstSectionDone && !shape.Blank()) lastOfSection = line;
  }
  if (scanner.Error() != 0) {
    errno = scanner.Error();
    return false;
  }
  const std::string keyLine = std::string(key) + "=" + std::string(value) + eol;
  if (haveLast) {
    edit = {lastOfSection.end, lastOfSection.end, (lastOfSection.terminator.empty() ? eol : "") + keyLine};
    return true;
  }
  edit.cut = edit.resume = any ? last.end : 0;
  if (any && last.terminator.empty()) edit.insert += eol;
  if (any && !lastBlank) edit.insert += eol;  // a blank line between the sections
  edit.insert += "[" + std::string(section) + "]" + eol + keyLine;
  return true;
}

ssize_t ReadAt(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
  for (;;) {
    if (const int injected = FileOpFault(FileOp::Read); injected != 0) {
      errno = injected;
      return -1;
    }
    const ssize_t n = pread(fd, buffer, size, static_cast<off_t>(offset));
    if (n >= 0 || errno != EINTR) return n;
  }
}

// Copies the old file's bytes [from, to) (to: the end when ~0) to the new one.
bool CopyRange(int old, std::uint64_t from, std::uint64_t to, FileReplacement& fresh, std::string& error) {
  char buffer[65536];
  while (from < to) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, to - from));
    const ssize_t n = ReadAt(old, buffer, want, from);
    if (n < 0) {
      error = "cannot read " + fresh.Target() + ": " + std::strerror(errno);
      return false;
    }
    if (n == 0) return true;
    if (!fresh.Write(buffer, static_cast<std::size_t>(n), error)) return false;
    from += static_cast<std::uint64_t>(n);
  }
  return true;
}

bool Rewrite(const char* fileName, std::string_view section, std::string_view key, std::string_view value,
             std::string& error) {
  std::string path;
  if (!FinalPath(fileName, path, error)) return false;
  FileLock lock;
  if (!lock.Acquire(path, error)) return false;
  const int injected = FileOpFault(FileOp::Open);
  if (injected != 0) errno = injected;
  const int old = injected != 0 ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (old < 0 && errno != ENOENT) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  struct Closer {
    int fd;
    ~Closer() {
      if (fd >= 0) close(fd);
    }
  } closer{old};
  Edit edit;
  if (old >= 0 && !PlanEdit(old, section, key, value, edit)) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  if (old < 0) edit.insert = "[" + std::string(section) + "]\n" + std::string(key) + "=" + std::string(value) + "\n";
  FileReplacement fresh;
  if (!fresh.Begin(path, error)) return false;
  if (old >= 0 && !CopyRange(old, 0, edit.cut, fresh, error)) return false;
  if (!fresh.Write(edit.insert.data(), edit.insert.size(), error)) return false;
  if (old >= 0 && !CopyRange(old, edit.resume, ~std::uint64_t{0}, fresh, error)) return false;
  return fresh.Commit(error);
}

}  // namespace

int WritePrivateProfileString(const char* section, const char* key, const char* value,
                              const char* fileName) noexcept {
  if (section == nullptr || key == nullptr || value == nullptr || fileName == nullptr ||
      *fileName == '\0')
    return 0;
  const std::string_view sectionName = TrimBlanks(section);
  const std::string_view keyName = TrimBlanks(key);
  if (sectionName.empty() || keyName.empty() || HasLineEnd(sectionName) || HasLineEnd(keyName) ||
      HasLineEnd(value) || sectionName.find(']') != std::string_view::npos ||
      keyName.find('=') != std::string_view::npos || keyName.front() == '[')
    return 0;
  try {
    std::string error;
    if (Rewrite(fileName, sectionName, keyName, value, error)) return 1;
    NoteFileFailure(0, error);
    return 0;
  } catch (...) {
    NoteFileFailure(0, std::string("cannot store the setting in ") + fileName + ": out of memory");
    return 0;
  }
}

}  // namespace platform
