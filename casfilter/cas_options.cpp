#include "cas_options.h"

#include <string>
#include <string_view>

#include "cas_casemap.h"
#include "cas_iocheck.h"
#include "cas_optionsdialog.h"
#include "cas_texthelp.h"
#include "platform/files.h"
#include "textfile.h"

std::int16_t CasOptions = 0;
bool OptionsPending = true;
bool OptionsChanged = false;

namespace {

// The options code's own line store: a settings-file line, whatever its length.
std::string OptionsLine;

// The files of a rewrite in progress, so that a failure can drop the new one.
TextFile* RewriteOld = nullptr;
TextFile* RewriteNew = nullptr;
platform::FileLock* RewriteLock = nullptr;

// A UTF-8 byte order mark at the start of the file: no part of the first
// line, kept in front of it by the rewrite.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

bool IsWhitespace(char c) { return InSet(WhitespaceSet, static_cast<unsigned char>(c)); }

void Strip(std::string& line) {
  std::size_t first = 0, end = line.size();
  while (first < end && IsWhitespace(line[first])) ++first;
  while (end > first && IsWhitespace(line[end - 1])) --end;
  line = line.substr(first, end - first);
}

void Upcase(std::string& line) {
  for (char& c : line) c = UpcaseChar(c);
}

void StripAndUpcase(std::string& line) {
  Strip(line);
  Upcase(line);
}

bool Contains(const std::string& line, const char* word) { return line.find(word) != std::string::npos; }

bool StartsSection(const std::string& line) {
  std::size_t i = 0;
  while (i < line.size() && IsWhitespace(line[i])) ++i;
  return i < line.size() && line[i] == '[';
}

bool IsHeader(const std::string& stripped) {
  std::string upper = stripped;
  Upcase(upper);
  return upper == "[CA]";
}

// The number behind the first "=": an optional "-" and decimal digits once
// the characters that cannot belong to a number are trimmed away; 0 for any
// other form or a value beyond 32 bits. The word keeps its low 16 bits.
std::int16_t KeyValue(const std::string& line) {
  const std::size_t equals = line.find('=');
  std::size_t first = equals == std::string::npos ? 0 : equals + 1;
  std::size_t end = line.size();
  const auto nonNumber = [&](std::size_t at) { return InSet(NonNumberSet, static_cast<unsigned char>(line[at])); };
  while (first < end && nonNumber(first)) ++first;
  while (end > first && nonNumber(end - 1)) --end;
  std::size_t i = first;
  const bool negative = i < end && line[i] == '-';
  if (negative) ++i;
  if (i == end) return 0;
  std::int64_t number = 0;
  for (; i < end; ++i) {
    const char c = line[i];
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
    if (number > 2147483648LL) return 0;
  }
  if (negative) number = -number;
  if (number > 2147483647LL) return 0;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(number & 0xFFFF));
}

// After each operation of a rewrite: on a failure the new version is
// dropped, the settings file stays as it was, and the stop follows.
[[gnu::noinline]] void RewriteCheck() {
  if (PendingIoError == 0) return;
  if (RewriteOld != nullptr && RewriteOld->Record.Mode == ModeInput) CloseFile(*RewriteOld);
  if (RewriteNew != nullptr) EraseFile(*RewriteNew);
  if (RewriteLock != nullptr) RewriteLock->Release();
  IoCheckAt(__builtin_return_address(0));
}

void WriteSettingsLine(TextFile& file, const std::string& line) {
  WriteText(file, line);
  RewriteCheck();
  WriteLineEnd(file);
  RewriteCheck();
}

void WriteKeyLine(TextFile& file) {
  WriteText(file, "Opts=");
  RewriteCheck();
  WriteNumber(file, CasOptions);
  RewriteCheck();
  WriteLineEnd(file);
  RewriteCheck();
}

// The old content; a file that does not exist reads as an empty one.
struct OldSettings {
  TextFile File;
  bool Exists = false;
  bool FirstLine = true;
};

// A byte order mark in front of the first line's text (blanks before it
// aside): taken off the line, answers true.
bool TakeByteOrderMark(std::string& line) {
  Strip(line);
  if (line.compare(0, ByteOrderMark.size(), ByteOrderMark) != 0) return false;
  line.erase(0, ByteOrderMark.size());
  return true;
}

// Reads the next line; the first one's byte order mark goes straight to
// fresh (when there is one).
void ReadOldLine(OldSettings& old, std::string& line, TextFile& fresh) {
  line.clear();
  if (!old.Exists) return;
  ReadSettingsLine(old.File, line);
  RewriteCheck();
  if (old.FirstLine && TakeByteOrderMark(line)) {
    WriteText(fresh, std::string(ByteOrderMark));
    RewriteCheck();
  }
  old.FirstLine = false;
}

bool OldAtEnd(OldSettings& old) {
  if (!old.Exists) return true;
  const bool atEnd = SettingsAtEnd(old.File);
  RewriteCheck();
  return atEnd;
}

// Copies the old content with the key line in its "[CA]" section: lines up
// to the header stripped, the section's lines upper-cased as they are, the
// rest stripped without its empty lines.
void CopyWithKeyLine(OldSettings& old, TextFile& fresh) {
  std::string& line = OptionsLine;
  bool header = false;
  for (;;) {
    ReadOldLine(old, line, fresh);
    Strip(line);
    WriteSettingsLine(fresh, line);
    if (IsHeader(line)) {
      header = true;
      break;
    }
    if (OldAtEnd(old)) break;
  }
  if (!header) {
    WriteSettingsLine(fresh, "[CA]");
    WriteKeyLine(fresh);
  } else {
    bool keyWritten = false;
    while (!keyWritten && !OldAtEnd(old)) {
      ReadOldLine(old, line, fresh);
      Upcase(line);
      if (Contains(line, "OPTS=")) {
        WriteKeyLine(fresh);
        keyWritten = true;
      } else if (StartsSection(line)) {
        WriteKeyLine(fresh);
        WriteSettingsLine(fresh, line);
        keyWritten = true;
      } else {
        WriteSettingsLine(fresh, line);
      }
    }
    if (!keyWritten) WriteKeyLine(fresh);
  }
  while (!OldAtEnd(old)) {
    ReadOldLine(old, line, fresh);
    Strip(line);
    if (!line.empty()) WriteSettingsLine(fresh, line);
  }
}

}  // namespace

void ReadCasOptions(const char* iniPath) {
  if (iniPath == nullptr) return;
  TextFile file;
  AssignFile(file, iniPath);
  const bool exists = OpenIfExists(file);
  IoCheck();
  if (!exists) return;
  std::string& line = OptionsLine;
  const auto atEnd = [&file] {
    const bool result = SettingsAtEnd(file);
    IoCheck();
    return result;
  };
  const auto readLine = [&] {
    ReadSettingsLine(file, line);
    IoCheck();
    StripAndUpcase(line);
  };
  ReadSettingsLine(file, line);
  IoCheck();
  TakeByteOrderMark(line);
  StripAndUpcase(line);
  while (line != "[CA]" && !atEnd()) readLine();
  if (!atEnd()) {
    do readLine();
    while (!Contains(line, "OPTS=") && !(!line.empty() && line[0] == '[') && !atEnd());
    CasOptions = Contains(line, "OPTS=") ? KeyValue(line) : 0;
  }
  CloseFile(file);
  IoCheck();
}

void WriteCasOptions(const char* iniPath) {
  if (iniPath == nullptr) return;
  // The file behind any symbolic links is replaced where it really lies; a
  // link to a file not yet made names that file.
  const std::string target = FinalSettingsPath(iniPath);
  IoCheck();
  // Held until the new content is in place, so that no other rewrite copies
  // the old content meanwhile.
  platform::FileLock lock;
  LockSettings(lock, target);
  IoCheck();
  RewriteLock = &lock;
  OldSettings old;
  AssignFile(old.File, target.c_str());
  old.Exists = OpenIfExists(old.File);
  RewriteCheck();
  TextFile fresh;
  AssignFile(fresh, target.c_str());
  RewriteOld = &old.File;
  RewriteNew = &fresh;
  CreateReplacement(fresh);
  RewriteCheck();
  CopyWithKeyLine(old, fresh);
  if (old.Exists) {
    CloseFile(old.File);
    RewriteCheck();
  }
  CommitReplacement(fresh);
  RewriteCheck();
  RewriteOld = nullptr;
  RewriteNew = nullptr;
  RewriteLock = nullptr;
}

void RunOptions(platform::WindowHandle owner, const char* iniPath) {
  ReadCasOptions(iniPath);
  CasOptions = ShowOptionsDialog(owner, CasOptions);
  WriteCasOptions(iniPath);
  OptionsChanged = true;
}
