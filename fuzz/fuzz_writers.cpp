// The host's writers over arbitrary records: every record (any status and
// kind, 12 or 13 slots holding any bytes or null, message boxes) goes through
// each output format, and each output is read back by a small checker of
// that format's syntax: JSON well formed (a line per call for raw, one array
// for CSL-JSON), every RIS line tagged "XX  - ", BibTeX entries well formed
// with balanced braces, and valid UTF-8 everywhere.
//
// Input: byte 0 chooses 12 or 13 slots (bit 0); then records, each a status
// byte, a kind byte (bit 7: one message box), and per slot a length byte
// (0xFF: null) followed by that many bytes.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "writer.h"

namespace {

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string Text(std::size_t length) {
    length = std::min(length, size_ - std::min(at_, size_));
    std::string text(reinterpret_cast<const char*>(data_) + at_, length);
    at_ += length;
    return text;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

std::vector<Reference> Records(Bytes& in) {
  const int slots = in.Byte() & 1 ? 13 : 12;
  std::vector<Reference> refs;
  while (!in.Empty() && refs.size() < 64) {
    Reference ref;
    ref.status = in.Byte();
    ref.kind = in.Byte();
    for (int k = 0; k < slots; ++k) {
      const std::uint8_t length = in.Byte();
      if (length == 0xFF) {
        ref.slots.emplace_back();
      } else {
        ref.slots.emplace_back(in.Text(length));
      }
    }
    if (ref.kind & 0x80) ref.boxes.push_back({in.Text(in.Byte()), in.Text(in.Byte())});
    refs.push_back(std::move(ref));
  }
  return refs;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool ValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const int length = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                                    : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (length == 0 || i + length > s.size()) return false;
    std::uint32_t code = length == 1 ? c : c & (0x3F >> (length - 1));
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(s[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    static constexpr std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// A JSON reader that only says whether the text is one well-formed value.
class Json {
 public:
  explicit Json(std::string_view text) : s_(text) {}
  bool WholeValue() {
    Space();
    if (!Value(0)) return false;
    Space();
    return at_ == s_.size();
  }
  char First() const { return s_.empty() ? '\0' : s_[0]; }

 private:
  bool Value(int depth) {
    if (depth > 64 || at_ >= s_.size()) return false;
    switch (s_[at_]) {
      case '{': return Items(depth, '}', true);
      case '[': return Items(depth, ']', false);
      case '"': return String();
      case 't': return Word("true");
      case 'f': return Word("false");
      case 'n': return Word("null");
      default: return Number();
    }
  }
  bool Items(int depth, char close, bool object) {
    ++at_;
    Space();
    if (Eat(close)) return true;
    do {
      Space();
      if (object && !(String() && (Space(), Eat(':')))) return false;
      Space();
      if (!Value(depth + 1)) return false;
      Space();
    } while (Eat(','));
    return Eat(close);
  }
  bool String() {
    if (!Eat('"')) return false;
    const std::size_t start = at_;
    while (at_ < s_.size() && s_[at_] != '"') {
      const auto c = static_cast<unsigned char>(s_[at_++]);
      if (c < 0x20) return false;
      if (c != '\\') continue;
      if (at_ >= s_.size()) return false;
      const char e = s_[at_++];
      if (e == 'u') {
        for (int k = 0; k < 4; ++k)
          if (at_ >= s_.size() || !std::isxdigit(static_cast<unsigned char>(s_[at_++]))) return false;
      } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
        return false;
      }
    }
    return ValidUtf8(s_.substr(start, at_ - start)) && Eat('"');
  }
  bool Number() {
    Eat('-');
    if (!Eat('0') && !Digits()) return false;  // "01" fails at the caller
    if (Eat('.') && !Digits()) return false;
    if (Eat('e') || Eat('E')) {
      if (!Eat('+')) Eat('-');
      if (!Digits()) return false;
    }
    return true;
  }
  bool Digits() {
    const std::size_t start = at_;
    while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_]))) ++at_;
    return at_ > start;
  }
  bool Word(std::string_view word) {
    if (s_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  bool Eat(char c) {
    if (at_ >= s_.size() || s_[at_] != c) return false;
    ++at_;
    return true;
  }
  void Space() {
    while (at_ < s_.size() && std::string_view(" \t\r\n").find(s_[at_]) != std::string_view::npos) ++at_;
  }

  std::string_view s_;
  std::size_t at_ = 0;
};

// One JSON object per call, each on a line of its own.
void CheckRaw(const std::string& out, std::size_t calls) {
  std::size_t lines = 0;
  for (std::size_t start = 0; start < out.size(); ++lines) {
    const std::size_t end = out.find('\n', start);
    Check(end != std::string::npos);
    Json line(std::string_view(out).substr(start, end - start));
    Check(line.First() == '{' && line.WholeValue());
    start = end + 1;
  }
  Check(lines == calls);
}

void CheckCslJson(const std::string& out) {
  Json all(out);
  Check(all.First() == '[' && all.WholeValue());
}

// Lines end in CR LF; each is empty or tagged: two capitals or a capital and
// a digit, two blanks, a hyphen, a blank. Every reference opens with TY and
// closes with ER.
void CheckRis(const std::string& out) {
  bool open = false;
  for (std::size_t start = 0; start < out.size();) {
    const std::size_t end = out.find("\r\n", start);
    Check(end != std::string::npos);
    const std::string_view line = std::string_view(out).substr(start, end - start);
    start = end + 2;
    if (line.empty()) continue;
    Check(line.find_first_of("\r\n") == std::string_view::npos);
    Check(line.size() >= 6 && line[0] >= 'A' && line[0] <= 'Z' &&
          ((line[1] >= 'A' && line[1] <= 'Z') || (line[1] >= '0' && line[1] <= '9')) && line.substr(2, 4) == "  - ");
    const std::string_view tag = line.substr(0, 2);
    Check(tag == "TY" ? !open : open);
    if (tag == "TY") open = true;
    if (tag == "ER") open = false;
  }
  Check(!open);
}

// Entries "@type{key, name = {value}, ...}" with braces balanced in every
// value, and nothing but blanks between entries.
void CheckBibtex(const std::string& out) {
  std::size_t at = 0;
  const auto space = [&] {
    while (at < out.size() && (out[at] == ' ' || out[at] == '\n' || out[at] == '\t')) ++at;
  };
  const auto word = [&](bool key) {
    const std::size_t start = at;
    while (at < out.size() &&
           (key ? std::string_view(" \t\r\n,{}()\"#%'=~\\").find(out[at]) == std::string_view::npos
                : (out[at] >= 'a' && out[at] <= 'z') || out[at] == '_' || out[at] == '-'))
      ++at;
    return at > start;
  };
  const auto eat = [&](char c) {
    space();
    if (at >= out.size() || out[at] != c) return false;
    ++at;
    return true;
  };
  for (space(); at < out.size(); space()) {
    Check(eat('@') && word(false) && eat('{'));
    space();
    Check(word(true) && eat(','));
    for (space(); !eat('}'); space()) {
      Check(word(false) && eat('=') && eat('{'));
      for (int depth = 1; depth > 0; ++at) {
        Check(at < out.size());
        depth += out[at] == '{' ? 1 : out[at] == '}' ? -1 : 0;
      }
      Check(eat(',') || (space(), at < out.size() && out[at] == '}'));
    }
  }
}

// The listing: UTF-8 lines, the last one ended.
void CheckText(const std::string& out) { Check(out.empty() || out.back() == '\n'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  const std::vector<Reference> refs = Records(in);
  for (const std::string& format : FormatNames()) {
    StringSink sink;
    auto writer = MakeWriter(format, sink);
    writer->Begin();
    for (const Reference& ref : refs) writer->Write(ref);
    writer->End();
    const std::string& out = sink.Text();
    Check(ValidUtf8(out));
    if (format == "raw") CheckRaw(out, refs.size());
    if (format == "csl-json") CheckCslJson(out);
    if (format == "ris") CheckRis(out);
    if (format == "bibtex") CheckBibtex(out);
    if (format == "text") CheckText(out);
  }
  return 0;
}
