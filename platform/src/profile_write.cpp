#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/profile.h"
#include "profile_lines.h"

namespace platform {
namespace {

using namespace ini;

struct Line {
  std::size_t start, textEnd, end;  // end includes the line end
};

std::vector<Line> SplitLines(const std::string& content) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    const std::size_t newline = content.find('\n', start);
    const std::size_t end = newline == std::string::npos ? content.size() : newline + 1;
    std::size_t textEnd = newline == std::string::npos ? end : newline;
    if (textEnd > start && content[textEnd - 1] == '\r') --textEnd;
    lines.push_back({start, textEnd, end});
    start = end;
  }
  return lines;
}

bool HasLineEnd(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// The content with key set to value in section.
std::string SetProfileValue(const std::string& content, std::string_view section,
                            std::string_view key, std::string_view value) {
  const std::vector<Line> lines = SplitLines(content);
  const std::string eol = !lines.empty() && lines[0].end - lines[0].textEnd == 2 ? "\r\n" : "\n";
  const std::string keyLine = std::string(key) + "=" + std::string(value) + eol;

  bool inSection = false;
  std::ptrdiff_t lastOfSection = -1;  // the first matching section's last non-blank line
  bool firstSectionDone = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view text(content.data() + lines[i].start, lines[i].textEnd - lines[i].start);
    std::string_view name;
    std::size_t valueAt = 0;
    if (SectionOf(text, name)) {
      if (inSection) firstSectionDone = true;
      inSection = SameName(name, section);
      if (inSection && !firstSectionDone) lastOfSection = static_cast<std::ptrdiff_t>(i);
      continue;
    }
    if (!inSection) continue;
    if (KeyOf(text, name, valueAt) && SameName(name, key)) {
      // Keep everything up to the value (the key as written, blanks after "=").
      std::size_t from = lines[i].start + valueAt;
      while (from < lines[i].textEnd && (content[from] == ' ' || content[from] == '\t')) ++from;
      return content.substr(0, from) + std::string(value) + content.substr(lines[i].textEnd);
    }
    if (!firstSectionDone && !TrimBlanks(text).empty())
      lastOfSection = static_cast<std::ptrdiff_t>(i);
  }

  if (lastOfSection >= 0) {
    const Line& after = lines[static_cast<std::size_t>(lastOfSection)];
    // A last line without LF (none at all, or a lone CR) gets a line end first.
    const std::string head = content.substr(0, after.end) + (content[after.end - 1] != '\n' ? eol : "");
    return head + keyLine + content.substr(after.end);
  }
  std::string out = content;
  if (!out.empty() && out.back() != '\n') out += eol;
  if (!lines.empty() && !TrimBlanks(std::string_view(content).substr(lines.back().start)).empty())
    out += eol;  // a blank line between the sections
  return out + "[" + std::string(section) + "]" + eol + keyLine;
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
    const std::string path = FinalPath(fileName);
    std::string content;
    bool exists = false;
    if (!ReadWholeFile(path, content, &exists)) return 0;
    return ReplaceFile(path, SetProfileValue(content, sectionName, keyName, value)) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

}  // namespace platform
