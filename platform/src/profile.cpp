#include "platform/profile.h"

#include <cctype>
#include <fstream>
#include <string>

#include "profile_lines.h"

namespace platform::ini {

std::string_view TrimBlanks(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool SectionOf(std::string_view line, std::string_view& name) {
  const std::string_view text = TrimBlanks(line);
  if (text.empty() || text.front() != '[') return false;
  const auto close = text.find(']');
  name = TrimBlanks(text.substr(1, close == std::string_view::npos ? text.npos : close - 1));
  return true;
}

bool KeyOf(std::string_view line, std::string_view& key, std::size_t& valueAt) {
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  key = TrimBlanks(line.substr(0, equals));
  valueAt = equals + 1;
  return true;
}

}  // namespace platform::ini

namespace platform {
namespace {

using namespace ini;

// The value's text of key in section, or false when it is not there.
bool FindProfileValue(const char* section, const char* key, const char* fileName,
                      std::string& value) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return false;
  const std::string_view wantedSection = TrimBlanks(section);
  const std::string_view wantedKey = TrimBlanks(key);
  bool inSection = false;
  std::string line;
  while (std::getline(in, line)) {
    std::string_view name;
    if (SectionOf(line, name)) {
      inSection = SameName(name, wantedSection);
      continue;
    }
    std::size_t valueAt = 0;
    if (inSection && KeyOf(line, name, valueAt) && SameName(name, wantedKey)) {
      value = std::string(TrimBlanks(std::string_view(line).substr(valueAt)));
      return true;
    }
  }
  return false;
}

}  // namespace

unsigned GetPrivateProfileInt(const char* section, const char* key, int defaultValue,
                              const char* fileName) noexcept {
  try {
    std::string value;
    if (section == nullptr || key == nullptr || fileName == nullptr ||
        !FindProfileValue(section, key, fileName, value))
      return static_cast<unsigned>(defaultValue);
    unsigned number = 0;
    for (char c : value) {
      if (c < '0' || c > '9') break;
      number = number * 10u + static_cast<unsigned>(c - '0');
    }
    return number;
  } catch (...) {
    return static_cast<unsigned>(defaultValue);
  }
}

}  // namespace platform
