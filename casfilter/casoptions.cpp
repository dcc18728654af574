#include "casoptions.h"

#include <string>

#include "casemap.h"
#include "iocheck.h"
#include "optionsdialog.h"
#include "platform/files.h"
#include "textfile.h"
#include "texthelp.h"

std::int16_t CasOptions = 0;
bool OptionsPending = true;
bool OptionsChanged = false;

namespace {

// The options code's own line store.
ShortText OptionsLine;

// The files of a rewrite in progress, so that a failure can remove the new one.
TextFile* RewriteOld = nullptr;
TextFile* RewriteNew = nullptr;

void ReadSettingsLine(TextFile& file, ShortText& line) {
  ReadLine(file.Record, line);
  SkipLine(file.Record);
}

void StripAndUpcase(ShortText& line) {
  TrimSet(WhitespaceSet, line);
  UpcaseText(line);
}

bool StartsSection(const ShortText& line) {
  std::size_t i = 0;
  while (i < line.Length && InSet(WhitespaceSet, static_cast<unsigned char>(line.Chars[i]))) ++i;
  return i < line.Length && line.Chars[i] == '[';
}

// The number behind the first "=": an optional "-" and decimal digits once
// the characters that cannot belong to a number are trimmed away; 0 for any
// other form or a value beyond 32 bits. The word keeps its low 16 bits.
std::int16_t KeyValue(const ShortText& line) {
  static const ShortText equals = MakeShortText("=");
  ShortText name, value;
  SplitAtFirstOf(equals, line, name, value);
  TrimSet(NonNumberSet, value);
  std::size_t i = 0;
  const bool negative = value.Length > 0 && value.Chars[0] == '-';
  if (negative) ++i;
  if (i == value.Length) return 0;
  std::int64_t number = 0;
  for (; i < value.Length; ++i) {
    const char c = value.Chars[i];
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
    if (number > 2147483648LL) return 0;
  }
  if (negative) number = -number;
  if (number > 2147483647LL) return 0;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(number & 0xFFFF));
}

// After each operation of a rewrite: on a failure the new file goes, the
// settings file stays as it was, and the stop follows.
[[gnu::noinline]] void RewriteCheck() {
  if (PendingIoError == 0) return;
  if (RewriteOld != nullptr && RewriteOld->Record.Mode == ModeInput) CloseFile(*RewriteOld);
  if (RewriteNew != nullptr) {
    if (RewriteNew->Record.Mode == ModeOutput) CloseFile(*RewriteNew);
    EraseFile(*RewriteNew);
  }
  IoCheckAt(__builtin_return_address(0));
}

void WriteSettingsLine(TextFile& file, const ShortText& line) {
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
};

void ReadOldLine(OldSettings& old, ShortText& line) {
  line.Length = 0;
  if (!old.Exists) return;
  ReadSettingsLine(old.File, line);
  RewriteCheck();
}

bool OldAtEnd(OldSettings& old) {
  if (!old.Exists) return true;
  const bool atEnd = AtEnd(old.File.Record, true);
  RewriteCheck();
  return atEnd;
}

// Copies the old content with the key line in its "[CA]" section: lines up
// to the header stripped, the section's lines upper-cased as they are, the
// rest stripped without its empty lines.
void CopyWithKeyLine(OldSettings& old, TextFile& fresh) {
  ShortText& line = OptionsLine;
  bool header = false;
  for (;;) {
    ReadOldLine(old, line);
    TrimSet(WhitespaceSet, line);
    WriteSettingsLine(fresh, line);
    ShortText upper = line;
    UpcaseText(upper);
    if (Equals(upper, "[CA]")) {
      header = true;
      break;
    }
    if (OldAtEnd(old)) break;
  }
  if (!header) {
    WriteSettingsLine(fresh, MakeShortText("[CA]"));
    WriteKeyLine(fresh);
  } else {
    bool keyWritten = false;
    while (!keyWritten && !OldAtEnd(old)) {
      ReadOldLine(old, line);
      UpcaseText(line);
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
    ReadOldLine(old, line);
    TrimSet(WhitespaceSet, line);
    if (line.Length > 0) WriteSettingsLine(fresh, line);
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
  ShortText& line = OptionsLine;
  const auto atEnd = [&file] {
    const bool result = AtEnd(file.Record, true);
    IoCheck();
    return result;
  };
  for (;;) {
    ReadSettingsLine(file, line);
    IoCheck();
    StripAndUpcase(line);
    if (Equals(line, "[CA]") || atEnd()) break;
  }
  if (!atEnd()) {
    for (;;) {
      ReadSettingsLine(file, line);
      IoCheck();
      StripAndUpcase(line);
      if (Contains(line, "OPTS=") || (line.Length > 0 && line.Chars[0] == '[') || atEnd()) break;
    }
    CasOptions = Contains(line, "OPTS=") ? KeyValue(line) : 0;
  }
  CloseFile(file);
  IoCheck();
}

void WriteCasOptions(const char* iniPath) {
  if (iniPath == nullptr) return;
  // The file behind any symbolic links is replaced where it really lies; a
  // link to a file not yet made names that file.
  const std::string target = platform::FinalPath(iniPath);
  OldSettings old;
  AssignFile(old.File, target.c_str());
  old.Exists = OpenIfExists(old.File);
  IoCheck();
  TextFile fresh;
  CreateTempBeside(fresh, target.c_str());
  IoCheck();
  RewriteOld = &old.File;
  RewriteNew = &fresh;
  CopyWithKeyLine(old, fresh);
  if (old.Exists) {
    CloseFile(old.File);
    RewriteCheck();
  }
  FlushToDisk(fresh);
  RewriteCheck();
  CloseFile(fresh);
  RewriteCheck();
  RenameFile(fresh, target.c_str());
  RewriteCheck();
  RewriteOld = nullptr;
  RewriteNew = nullptr;
}

void RunOptions(platform::WindowHandle owner, const char* iniPath) {
  ReadCasOptions(iniPath);
  CasOptions = ShowOptionsDialog(owner);
  WriteCasOptions(iniPath);
  OptionsChanged = true;
}
