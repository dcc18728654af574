// The options word over arbitrary settings files: the first two bytes are the
// word to write, the third says whether the file exists, the rest is the
// file. ReadCasOptions reads it; WriteCasOptions rewrites it with the word.
// Then ReadCasOptions must read that word back, the new file must keep every
// line outside the "[CA]" section (stripped, as the rewrite writes them, the
// empty ones aside), the section's own lines upper-cased, and nothing but the
// settings file may be left in its folder.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "casemap.h"
#include "casoptions.h"
#include "exitproc.h"
#include "frame.h"
#include "overseer.h"
#include "texthelp.h"
#include "textread.h"
#include "fuzz_files.h"
#include "support/cas_start.h"

namespace {

// The lines as the filter reads them: up to CR (an LF right after it is part
// of the line end), at most 255 characters, nothing from a ^Z on.
std::vector<ShortText> LinesOf(const std::string& content) {
  std::vector<ShortText> lines;
  std::size_t end = content.find('\x1A');
  if (end == std::string::npos) end = content.size();
  std::size_t at = 0;
  while (at < end) {
    std::size_t cr = content.find('\r', at);
    if (cr == std::string::npos || cr > end) cr = end;
    ShortText line;
    AssignText(line, content.data() + at, std::min<std::size_t>(cr - at, 255));
    lines.push_back(line);
    at = cr + 1;
    if (at < end && content[at] == '\n') ++at;
  }
  return lines;
}

std::string Text(const ShortText& line) { return std::string(line.Chars, line.Length); }
ShortText Stripped(ShortText line) {
  TrimSet(WhitespaceSet, line);
  return line;
}
ShortText Upper(ShortText line) {
  UpcaseText(line);
  return line;
}
bool IsHeader(const ShortText& line) { return Equals(Upper(Stripped(line)), "[CA]"); }
bool StartsSection(const ShortText& line) {
  const ShortText s = Stripped(line);
  return s.Length > 0 && s.Chars[0] == '[';
}

void AddStripped(std::vector<std::string>& out, const std::vector<ShortText>& lines, std::size_t from,
                 std::size_t to, bool upper = false) {
  for (std::size_t i = from; i < to; ++i) {
    const ShortText s = upper ? Upper(Stripped(lines[i])) : Stripped(lines[i]);
    if (s.Length > 0) out.push_back(Text(s));
  }
}

struct Parts {
  std::vector<std::string> before, section, after;
};

// Splits the old file as the rewrite sees it.
Parts OldParts(const std::vector<ShortText>& lines) {
  Parts parts;
  std::size_t h = 0;
  while (h < lines.size() && !IsHeader(lines[h])) ++h;
  AddStripped(parts.before, lines, 0, h);
  if (h == lines.size()) return parts;
  std::size_t e = h + 1;
  while (e < lines.size() && !Contains(Upper(lines[e]), "OPTS=") && !StartsSection(lines[e])) {
    parts.section.push_back(Text(Upper(lines[e])));
    ++e;
  }
  if (e < lines.size() && StartsSection(lines[e]) && !Contains(Upper(lines[e]), "OPTS=")) {
    AddStripped(parts.after, lines, e, e + 1, true);  // the header that ends it, upper-cased
    ++e;
  } else if (e < lines.size()) {
    ++e;  // the key line
  }
  AddStripped(parts.after, lines, e, lines.size());
  return parts;
}

// Splits the new file, checking its key line.
Parts NewParts(const std::vector<ShortText>& lines, std::int16_t word) {
  Parts parts;
  std::size_t h = 0;
  while (h < lines.size() && !IsHeader(lines[h])) ++h;
  if (h == lines.size()) std::abort();  // the rewrite always leaves a header
  AddStripped(parts.before, lines, 0, h);
  std::size_t k = h + 1;
  while (k < lines.size() && !Contains(Upper(lines[k]), "OPTS=")) parts.section.push_back(Text(lines[k++]));
  if (k == lines.size() || Text(lines[k]) != "Opts=" + std::to_string(word)) std::abort();
  AddStripped(parts.after, lines, k + 1, lines.size());
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string dir = [] {
    char name[] = "/tmp/refimport-fuzz-casoptions-XXXXXX";
    return std::string(mkdtemp(name));
  }();
  static const std::string path = dir + "/refimport.ini";
  if (size < 3) return 0;
  const std::int16_t word = static_cast<std::int16_t>(data[0] | (data[1] << 8));
  const bool exists = (data[2] & 1) == 0;
  const std::string old(reinterpret_cast<const char*>(data + 3), size - 3);
  unlink(path.c_str());
  if (exists) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(old.data(), 1, old.size(), file);
    std::fclose(file);
  }

  StartCasCore();
  ReadCasOptions(path.c_str());
  CasOptions = word;
  WriteCasOptions(path.c_str());
  CasOptions = static_cast<std::int16_t>(~word);
  ReadCasOptions(path.c_str());
  if (CasOptions != word) std::abort();
  if (EntriesIn(dir) != 1) std::abort();

  const Parts before = OldParts(LinesOf(exists ? old : std::string()));
  const Parts after = NewParts(LinesOf(ReadAll(path)), word);
  if (before.before != after.before || before.section != after.section || before.after != after.after)
    std::abort();
  RunExitProcs();
  return 0;
}
