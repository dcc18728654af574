// Control characters made visible for the terminal; see visible.h.
#include "platform/visible.h"

#include <cstdio>

namespace platform {
namespace {

// Unicode of the Windows-1252 characters 0x80 to 0x9F.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendEscape(std::string& out, const char* form, unsigned value) {
  char escape[8];
  std::snprintf(escape, sizeof escape, form, value);
  out += escape;
}

// An ASCII byte, escaped when it is a control.
void AppendAscii(std::string& out, unsigned char c, bool keepLineFeeds) {
  if ((c < 0x20 && !(c == '\n' && keepLineFeeds)) || c == 0x7F)
    AppendEscape(out, "\\x%02x", c);
  else
    out += static_cast<char>(c);
}

// A character of the Basic Multilingual Plane (0x80 or more) in UTF-8; a C1
// control escaped.
void AppendWide(std::string& out, char32_t c) {
  if (c <= 0x9F) return AppendEscape(out, "\\u%04x", static_cast<unsigned>(c));
  if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  out += static_cast<char>(0x80 | (c & 0x3F));
}

// The length of the well-formed UTF-8 sequence at text[0] (lead byte 0x80 or
// more) and its code point; 0 when it is not one.
std::size_t DecodeUtf8(std::string_view text, char32_t& c) {
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  // The least code point of each length: anything below it is overlong.
  const char32_t least = length == 4 ? 0x10000 : length == 3 ? 0x800 : 0x80;
  if (lead < 0xC2 || lead > 0xF4 || text.size() < length) return 0;
  c = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    c = (c << 6) | (next & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

char32_t AnsiCharacter(unsigned char c) noexcept {
  return c >= 0x80 && c <= 0x9F ? Cp1252High[c - 0x80] : c;
}

std::string VisibleText(std::string_view utf8, bool keepLineFeeds) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      AppendAscii(out, c, keepLineFeeds);
      ++i;
      continue;
    }
    char32_t point = 0;
    const std::size_t length = DecodeUtf8(utf8.substr(i), point);
    if (length == 0) {
      AppendEscape(out, "\\x%02x", c);
      ++i;
    } else {
      if (point <= 0x9F)
        AppendEscape(out, "\\u%04x", static_cast<unsigned>(point));
      else
        out.append(utf8, i, length);
      i += length;
    }
  }
  return out;
}

std::string VisibleAnsiText(std::string_view ansi, bool keepLineFeeds) {
  std::string out;
  out.reserve(ansi.size() + ansi.size() / 4);
  for (const char ch : ansi) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80)
      AppendAscii(out, c, keepLineFeeds);
    else
      AppendWide(out, AnsiCharacter(c));
  }
  return out;
}

}  // namespace platform
