// Normalising a record's fields before it goes back to the host.
#include "isi_postprocess.h"

#include <algorithm>
#include <cstring>

#include "isi_options.h"
#include "isi_state.h"
#include "platform/chars.h"
#include "textread.h"

namespace {

bool IsLetter(char c) { return platform::IsCharAlpha(static_cast<std::uint8_t>(c)); }

// Upper-cases a letter whose capital lies 0x20 below it (a-z, and 0xE0-0xFE
// but for the division sign); every other character stays as it is, so that
// ÿ, µ, ª and º are never turned into other characters.
void UpcaseLetter(char& c) {
  const auto code = static_cast<std::uint8_t>(c);
  if (!IsLetter(c)) return;
  if ((code >= 'a' && code <= 'z') || (code >= 0xE0 && code <= 0xFE && code != 0xF7))
    c = static_cast<char>(code - 0x20);
}

// What JoinAndCaseFields makes of each byte: the join mark becomes a blank
// and, when lowerCase is set, the capitals whose small letter lies 0x20 above
// them (A-Z, and 0xC0-0xDE but for the multiplication sign) become that small
// letter, the mirror of UpcaseLetter, so that accented capitals inside a word
// follow the letters around them.
struct ByteMap {
  char to[256];
};

ByteMap MakeByteMap(bool lowerCase) {
  ByteMap map{};
  for (int code = 0; code < 256; ++code) {
    const bool capital = (code >= 'A' && code <= 'Z') || (code >= 0xC0 && code <= 0xDE && code != 0xD7);
    map.to[code] = static_cast<char>(lowerCase && capital ? code + 0x20 : code);
  }
  map.to[static_cast<std::uint8_t>(JoinMark)] = ' ';
  return map;
}

const ByteMap JoinOnly = MakeByteMap(false);
const ByteMap JoinAndLower = MakeByteMap(true);

// A text being built in LineBuffer; what would pass its capacity is cut.
class Builder {
 public:
  explicit Builder(char* buffer) : buffer_(buffer) {}
  void Append(const char* text, std::size_t n) {
    n = std::min(n, NulLineCapacity - length_);
    std::memcpy(buffer_ + length_, text, n);
    length_ += n;
    buffer_[length_] = '\0';
  }
  void Append(const char* text) { Append(text, std::strlen(text)); }
  bool Empty() const { return length_ == 0; }
  std::size_t Length() const { return length_; }

 private:
  char* buffer_;
  std::size_t length_ = 0;
};

void JoinAndCaseFields() {
  const bool lowerCase = (IsiOptions & OptLowerCase) != 0;
  const ByteMap& map = lowerCase ? JoinAndLower : JoinOnly;
  for (int k = 1; k <= IsiSlotCount; ++k) {
    char* text = RefRecord.Slot(k);
    if (text == nullptr) continue;
    for (char* p = text; *p != '\0'; ++p) *p = map.to[static_cast<std::uint8_t>(*p)];
    if (lowerCase) UpcaseLetter(text[0]);
  }
}

// One author per line; the first letter of each author and the letters after
// the first comma that follows (the initials) become capitals.
void RebuildAuthors() {
  char* text = RefRecord.Slot(Authors);
  if (text == nullptr) return;
  const std::size_t length = std::strlen(text);
  Builder authors(LineBuffer);
  std::size_t pos = 0;
  for (;;) {
    if (pos < length) UpcaseLetter(text[pos]);
    if (const char* comma = std::strchr(text + pos, ','); comma != nullptr) {
      std::size_t i = static_cast<std::size_t>(comma - text) + 2;  // past the comma and one more
      for (; i < length && IsLetter(text[i]); ++i) UpcaseLetter(text[i]);
    }
    const char* semicolon = std::strchr(text + pos, ';');
    if (semicolon == nullptr) {
      authors.Append(text + pos, length - pos);
      break;
    }
    const auto end = static_cast<std::size_t>(semicolon - text);
    authors.Append(text + pos, end - pos);
    authors.Append("\r\n");
    pos = end + 1;
  }
  ReleaseSlotText(Authors);
  PutSlotText(Authors, LineBuffer, authors.Length());
}

// Each ", " becomes a line break, and the keyword after it gets a capital.
void SplitKeywords() {
  char* text = RefRecord.Slot(Keywords);
  if (text == nullptr) return;
  for (char* p = std::strstr(text, ", "); p != nullptr; p = std::strstr(p, ", ")) {
    p[0] = '\r';
    p[1] = '\n';
    p += 2;
    if (*p != '\0') UpcaseLetter(*p);
  }
}

// "unread" and the document type go in front of the record's own keywords.
void AddExtraKeywords() {
  Builder keywords(LineBuffer);
  if (IsiOptions & OptUnread) keywords.Append("unread");
  if ((IsiOptions & OptDocTypeAsKeyword) && RefRecord.Slot(DocumentType) != nullptr) {
    if (!keywords.Empty()) keywords.Append("\r\n");
    keywords.Append(RefRecord.Slot(DocumentType));
  }
  if (keywords.Empty()) return;
  if (const char* own = RefRecord.Slot(Keywords); own != nullptr) {
    keywords.Append("\r\n");
    keywords.Append(own);
    ReleaseSlotText(Keywords);
  }
  PutSlotText(Keywords, LineBuffer, keywords.Length());
}

}  // namespace

void PostProcessRecord() {
  JoinAndCaseFields();
  RebuildAuthors();
  SplitKeywords();
  AddExtraKeywords();
}
