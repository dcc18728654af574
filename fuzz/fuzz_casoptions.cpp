// The options word over arbitrary settings files: the first two bytes are the
// word to write, the third says whether the file exists, the rest is the
// file. ReadCasOptions reads it; WriteCasOptions rewrites it with the word.
// Then ReadCasOptions must read that word back, the new file must keep every
// line outside the "[CA]" section (stripped, as the rewrite writes them, the
// empty ones aside), the section's own lines upper-cased, a byte order mark
// in front if the old file had one, and nothing but the settings file may be
// left in its folder.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cas_casemap.h"
#include "cas_frame.h"
#include "cas_options.h"
#include "cas_overseer.h"
#include "cas_texthelp.h"
#include "exitproc.h"
#include "fuzz_files.h"

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

std::string Stripped(std::string line);

// The lines as the filter reads a settings file: each ends at CR LF, CR or
// LF and is taken whole; ^Z is a byte like any other. A byte order mark in
// front of the first line's text is no part of it (bom tells whether there
// was one).
std::vector<std::string> LinesOf(const std::string& content, bool& bom) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < content.size()) {
    std::size_t end = content.find_first_of("\r\n", at);
    if (end == std::string::npos) end = content.size();
    lines.push_back(content.substr(at, end - at));
    at = end + 1;
    if (end < content.size() && content[end] == '\r' && at < content.size() && content[at] == '\n') ++at;
  }
  bom = false;
  if (!lines.empty()) {
    lines[0] = Stripped(lines[0]);
    bom = lines[0].compare(0, ByteOrderMark.size(), ByteOrderMark) == 0;
    if (bom) lines[0].erase(0, ByteOrderMark.size());
  }
  return lines;
}

std::string Stripped(std::string line) {
  std::size_t first = 0, end = line.size();
  const auto white = [](char c) { return InSet(WhitespaceSet, static_cast<unsigned char>(c)); };
  while (first < end && white(line[first])) ++first;
  while (end > first && white(line[end - 1])) --end;
  return line.substr(first, end - first);
}
std::string Upper(std::string line) {
  for (char& c : line) c = UpcaseChar(c);
  return line;
}
bool Contains(const std::string& line, const char* word) { return line.find(word) != std::string::npos; }
bool IsHeader(const std::string& line) { return Upper(Stripped(line)) == "[CA]"; }
bool StartsSection(const std::string& line) {
  const std::string s = Stripped(line);
  return !s.empty() && s[0] == '[';
}

void AddStripped(std::vector<std::string>& out, const std::vector<std::string>& lines, std::size_t from,
                 std::size_t to, bool upper = false) {
  for (std::size_t i = from; i < to; ++i) {
    const std::string s = upper ? Upper(Stripped(lines[i])) : Stripped(lines[i]);
    if (!s.empty()) out.push_back(s);
  }
}

struct Parts {
  std::vector<std::string> before, section, after;
};

// Splits the old file as the rewrite sees it.
Parts OldParts(const std::vector<std::string>& lines) {
  Parts parts;
  std::size_t h = 0;
  while (h < lines.size() && !IsHeader(lines[h])) ++h;
  AddStripped(parts.before, lines, 0, h);
  if (h == lines.size()) return parts;
  std::size_t e = h + 1;
  while (e < lines.size() && !Contains(Upper(lines[e]), "OPTS=") && !StartsSection(lines[e])) {
    parts.section.push_back(Upper(lines[e]));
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
Parts NewParts(const std::vector<std::string>& lines, std::int16_t word) {
  Parts parts;
  std::size_t h = 0;
  while (h < lines.size() && !IsHeader(lines[h])) ++h;
  if (h == lines.size()) std::abort();  // the rewrite always leaves a header
  AddStripped(parts.before, lines, 0, h);
  std::size_t k = h + 1;
  while (k < lines.size() && !Contains(Upper(lines[k]), "OPTS=")) parts.section.push_back(lines[k++]);
  if (k == lines.size() || lines[k] != "Opts=" + std::to_string(word)) std::abort();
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

  CasCoreStartup();
  ReadCasOptions(path.c_str());
  CasOptions = word;
  WriteCasOptions(path.c_str());
  CasOptions = static_cast<std::int16_t>(~word);
  ReadCasOptions(path.c_str());
  if (CasOptions != word) std::abort();
  if (EntriesIn(dir) != 1) std::abort();

  bool oldMark = false, newMark = false;
  const Parts before = OldParts(LinesOf(exists ? old : std::string(), oldMark));
  const Parts after = NewParts(LinesOf(ReadAll(path), newMark), word);
  if (before.before != after.before || before.section != after.section || before.after != after.after ||
      oldMark != newMark)
    std::abort();
  RunExitProcs();
  return 0;
}
