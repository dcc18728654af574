#include "json.h"

#include <cstdio>
#include <cstring>

namespace {

// What each byte of a text becomes inside a JSON string literal: plain bytes
// are copied as they are, in runs; the others are replaced by their text.
struct JsonBytes {
  bool plain[256];
  char text[256][6];
  unsigned char length[256];
};

// The table for UTF-8 text (latin1 false) or for 8-bit text whose byte n
// stands for U+00nn, which JSON gets as UTF-8.
JsonBytes MakeJsonBytes(bool latin1) {
  JsonBytes t{};
  for (int c = 0; c < 256; ++c) {
    char* text = t.text[c];
    const auto set = [&](const char* escape) {
      t.length[c] = static_cast<unsigned char>(std::strlen(escape));
      std::memcpy(text, escape, t.length[c]);
    };
    t.plain[c] = c >= 0x20 && c != '"' && c != '\\' && c != 0x7F && (c < 0x80 || !latin1);
    if (t.plain[c]) continue;
    if (c >= 0x80) {
      text[0] = static_cast<char>(0xC0 | (c >> 6));
      text[1] = static_cast<char>(0x80 | (c & 0x3F));
      t.length[c] = 2;
      continue;
    }
    switch (c) {
      case '"': set("\\\""); break;
      case '\\': set("\\\\"); break;
      case '\n': set("\\n"); break;
      case '\r': set("\\r"); break;
      case '\t': set("\\t"); break;
      default: {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", c);
        set(escape);
      }
    }
  }
  return t;
}

void AppendJson(std::string& out, std::string_view in, const JsonBytes& t) {
  out += '"';
  const char* p = in.data();
  const char* const end = p + in.size();
  while (p < end) {
    const char* run = p;
    while (p < end && t.plain[static_cast<unsigned char>(*p)]) ++p;
    out.append(run, static_cast<std::size_t>(p - run));
    if (p == end) break;
    const auto c = static_cast<unsigned char>(*p++);
    out.append(t.text[c], t.length[c]);
  }
  out += '"';
}

const JsonBytes JsonUtf8Bytes = MakeJsonBytes(false);
const JsonBytes JsonLatin1Bytes = MakeJsonBytes(true);

}  // namespace

void AppendJsonUtf8(std::string& out, std::string_view utf8) { AppendJson(out, utf8, JsonUtf8Bytes); }
void AppendJsonLatin1(std::string& out, std::string_view bytes) { AppendJson(out, bytes, JsonLatin1Bytes); }

std::string JsonUtf8(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size() + 2);
  AppendJsonUtf8(out, utf8);
  return out;
}

std::string JsonLatin1(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8 + 2);
  AppendJsonLatin1(out, bytes);
  return out;
}
