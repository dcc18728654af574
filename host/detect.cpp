#include "detect.h"

#include <vector>

namespace {

// The lines as the filters read them: each ends at CR, an LF right after the
// CR belongs to its end, and Ctrl-Z ends the text.
std::vector<std::string_view> Lines(std::string_view text) {
  text = text.substr(0, text.find('\x1A'));
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t cr = text.find('\r');
    lines.push_back(text.substr(0, cr));
    if (cr == std::string_view::npos) break;
    text.remove_prefix(cr + 1);
    if (!text.empty() && text.front() == '\n') text.remove_prefix(1);
  }
  return lines;
}

bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }

bool IsTagged(std::string_view line) {
  return line.size() >= 2 && IsCapital(line[0]) && (IsCapital(line[1]) || (line[1] >= '0' && line[1] <= '9')) &&
         (line.size() == 2 || line[2] == ' ');
}

bool IsContinuation(std::string_view line) { return !line.empty() && line[0] == ' '; }

// True when the lines from `first` on are a tagged line, perhaps its
// continuation lines, and another tagged line.
bool TaggedLinesFrom(const std::vector<std::string_view>& lines, std::size_t first) {
  if (first >= lines.size() || !IsTagged(lines[first])) return false;
  std::size_t next = first + 1;
  while (next < lines.size() && IsContinuation(lines[next])) ++next;
  return next < lines.size() && IsTagged(lines[next]);
}

}  // namespace

ContentMatch MatchContent(std::string_view text) {
  const std::vector<std::string_view> lines = Lines(text);
  bool cas = false;
  bool isi = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!cas && lines[i].find("COPYRIGHT") != std::string_view::npos) cas = TaggedLinesFrom(lines, i + 1);
    // The BIDS filter skips the line after "Record" (a rule of dashes).
    if (!isi && lines[i].starts_with("Record")) isi = TaggedLinesFrom(lines, i + 2);
  }
  if (cas && isi) return ContentMatch::Both;
  if (cas) return ContentMatch::Cas;
  return isi ? ContentMatch::Isi : ContentMatch::None;
}
