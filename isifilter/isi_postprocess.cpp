// Normalising a record's fields before it goes back to the host.
#include "isi_postprocess.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "isi_options.h"
#include "isi_state.h"
#include "platform/chars.h"
#include "textread.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// What the character rules make of each byte, worked out once from the
// platform's IsCharAlpha: the letter test, upper-casing, and what
// JoinAndCaseFields makes of a byte with and without lower-casing.
struct CharTables {
  bool letter[256];
  char upper[256];
  char joined[256];            // the join mark becomes a blank
  char joinedAndLowered[256];  // and the capitals their small letters
};

CharTables MakeCharTables() {
  CharTables tables{};
  for (int code = 0; code < 256; ++code) {
    const bool letter = platform::IsCharAlpha(static_cast<std::uint8_t>(code));
    // Upper-casing touches a letter whose capital lies 0x20 below it (a-z,
    // and 0xE0-0xFE but for the division sign); every other character stays
    // as it is, so that ÿ, µ, ª and º are never turned into other characters.
    const bool small = (code >= 'a' && code <= 'z') || (code >= 0xE0 && code <= 0xFE && code != 0xF7);
    // Lower-casing is its mirror (A-Z, and 0xC0-0xDE but for the
    // multiplication sign), so that accented capitals inside a word follow
    // the letters around them.
    const bool capital = (code >= 'A' && code <= 'Z') || (code >= 0xC0 && code <= 0xDE && code != 0xD7);
    tables.letter[code] = letter;
    tables.upper[code] = static_cast<char>(letter && small ? code - 0x20 : code);
    tables.joined[code] = static_cast<char>(code);
    tables.joinedAndLowered[code] = static_cast<char>(capital ? code + 0x20 : code);
  }
  tables.joined[static_cast<std::uint8_t>(JoinMark)] = ' ';
  tables.joinedAndLowered[static_cast<std::uint8_t>(JoinMark)] = ' ';
  return tables;
}

const CharTables Tables = MakeCharTables();

bool IsLetter(char c) { return Tables.letter[static_cast<std::uint8_t>(c)]; }
void UpcaseLetter(char& c) { c = Tables.upper[static_cast<std::uint8_t>(c)]; }

// A text being built in LineBuffer (IsiBufferSize bytes); what would pass
// its capacity is cut.
class Builder {
 public:
  explicit Builder(char* buffer) : buffer_(buffer) {}
  void Append(const char* text, std::size_t n) {
    n = std::min(n, NulLineCapacity - length_);
    std::memcpy(buffer_ + length_, text, n);
    length_ += n;
  }
  void Append(const char* text) { Append(text, std::strlen(text)); }
  // Append for a short piece of a text that goes on for at least 16 bytes
  // from the piece's start: one copy of 16 bytes, which may write past the
  // piece into the buffer's room behind it (what comes next overwrites it),
  // instead of a call to memcpy for a few bytes.
  void AppendPiece(const char* text, std::size_t n, std::size_t readable) {
    if (n <= 16 && readable >= 16 && length_ + 16 <= IsiBufferSize && n <= NulLineCapacity - length_) {
      std::memcpy(buffer_ + length_, text, 16);
      length_ += n;
      return;
    }
    Append(text, n);
  }
  void AppendLineBreak() {
    if (length_ + 2 > NulLineCapacity) return Append("\r\n", 2);
    buffer_[length_] = '\r';
    buffer_[length_ + 1] = '\n';
    length_ += 2;
  }
  bool Empty() const { return length_ == 0; }
  const char* Text() const { return buffer_; }
  std::size_t Length() const { return length_; }

 private:
  char* buffer_;
  std::size_t length_ = 0;
};

#if defined(__SSE2__)
// Bit i set where byte i of the sixteen at block is c.
unsigned MarksOf(const char* block, char c) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
}
#endif

// The index of the first c in text[from, length), or length. The pieces
// searched are short, where a call to memchr costs more than the search:
// with SSE2 sixteen bytes at a time, the last few in the block that ends
// with the text.
std::size_t Find(const char* text, std::size_t from, std::size_t length, char c) {
#if defined(__SSE2__)
  if (length >= 16) {
    const auto marks = [&](std::size_t at) { return MarksOf(text + at, c); };
    for (; from + 16 <= length; from += 16)
      if (const unsigned found = marks(from); found != 0) return from + static_cast<std::size_t>(std::countr_zero(found));
    if (from == length) return length;
    const std::size_t start = length - 16;  // from lies in (start, length)
    const unsigned found = marks(start) >> (from - start);
    return found != 0 ? from + static_cast<std::size_t>(std::countr_zero(found)) : length;
  }
#endif
  while (from < length && text[from] != c) ++from;
  return from;
}

// Calls visit(i) for each i in [0, length), in order, where text[i] is c:
// with SSE2 sixteen bytes at a time, the last few in the block that ends
// with the text, whose marks are taken first. A visit may write to the text
// but must make or remove no c behind i.
template <typename Visit>
void ForEachOf(const char* text, std::size_t length, char c, Visit visit) {
  std::size_t i = 0;
#if defined(__SSE2__)
  if (length >= 16) {
    const auto marks = [&](std::size_t at) { return MarksOf(text + at, c); };
    const std::size_t whole = length / 16 * 16;
    const unsigned rest = marks(length - 16) >> (16 - (length - whole));  // the marks of [whole, length)
    for (; i < whole; i += 16)
      for (unsigned found = marks(i); found != 0; found &= found - 1)
        visit(i + static_cast<std::size_t>(std::countr_zero(found)));
    for (unsigned found = rest; found != 0; found &= found - 1)
      visit(whole + static_cast<std::size_t>(std::countr_zero(found)));
    return;
  }
#endif
  for (; i < length; ++i)
    if (text[i] == c) visit(i);
}

#if defined(__SSE2__)
// Marks the bytes of v from lo to hi (unsigned, hi - lo below 127): adding
// 0x80 - lo, wrapped, moves them to the lowest signed bytes, -128 to
// -128 + (hi - lo), where one signed compare finds them.
__m128i InRange(__m128i v, std::uint8_t lo, std::uint8_t hi) {
  const __m128i moved = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x80 - lo)));
  return _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(0x80 + (hi - lo) + 1)));
}

// JoinAndCase for sixteen bytes, by the rule of the tables worked out with
// compares: the capitals gain 0x20 (when lowerCase is set), the join mark
// becomes a blank.
__m128i JoinAndCaseBlock(__m128i v, bool lowerCase) {
  __m128i capital = InRange(v, 'A', 'Z');
  if (_mm_movemask_epi8(v) != 0) {  // the accented capitals, where the block has a byte from 0x80
    const __m128i times = _mm_set1_epi8(static_cast<char>(0xD7));
    capital = _mm_or_si128(capital, _mm_andnot_si128(_mm_cmpeq_epi8(v, times), InRange(v, 0xC0, 0xDE)));
  }
  const __m128i joinMark = _mm_cmpeq_epi8(v, _mm_set1_epi8(JoinMark));
  const __m128i change = _mm_or_si128(_mm_and_si128(capital, _mm_set1_epi8(lowerCase ? 0x20 : 0)),
                                      _mm_and_si128(joinMark, _mm_set1_epi8(' ' - JoinMark)));
  return _mm_add_epi8(v, change);
}
#endif

// Maps text[0, n) as the tables joined and joinedAndLowered say, sixteen
// bytes at a time with SSE2. The last sixteen bytes are one block that may
// overlap the one before it: they are loaded first, before any store, and
// the mapping gives a byte the same value whether or not it was mapped
// already.
void JoinAndCase(char* text, std::size_t n, bool lowerCase) {
#if defined(__SSE2__)
  if (n >= 16) {
    auto* last = reinterpret_cast<__m128i*>(text + n - 16);
    const __m128i lastBlock = _mm_loadu_si128(last);
    for (std::size_t i = 0; i + 16 < n; i += 16) {
      auto* at = reinterpret_cast<__m128i*>(text + i);
      _mm_storeu_si128(at, JoinAndCaseBlock(_mm_loadu_si128(at), lowerCase));
    }
    _mm_storeu_si128(last, JoinAndCaseBlock(lastBlock, lowerCase));
    return;
  }
#endif
  const char* map = lowerCase ? Tables.joinedAndLowered : Tables.joined;
  for (std::size_t i = 0; i < n; ++i) text[i] = map[static_cast<std::uint8_t>(text[i])];
}

void JoinAndCaseFields() {
  const bool lowerCase = (IsiOptions & OptLowerCase) != 0;
  for (int k = 1; k <= IsiSlotCount; ++k) {
    char* text = RefRecord.Slot(k);
    if (text == nullptr) continue;
    JoinAndCase(text, SlotLengths[k], lowerCase);
    if (lowerCase) UpcaseLetter(text[0]);
  }
}

// One author per line; the first letter of each author and the letters after
// the first comma that follows (the initials) become capitals. Upper-casing
// makes no comma and no semicolon, so the semicolons can be found in one
// scan; the whole text is cased before it is split, so that no copy reads
// a character right behind its write (it would wait for it).
void RebuildAuthors() {
  char* text = RefRecord.Slot(Authors);
  if (text == nullptr) return;
  const std::size_t length = SlotLengths[Authors];
  std::size_t comma = Find(text, 0, length, ',');  // the first comma at or after pos
  const auto caseAuthor = [&](std::size_t pos) {  // the author that starts at pos
    if (comma < pos) comma = Find(text, pos, length, ',');
    if (pos < length) UpcaseLetter(text[pos]);
    if (comma < length) {
      std::size_t i = comma + 2;  // past the comma and one more
      for (; i < length && IsLetter(text[i]); ++i) UpcaseLetter(text[i]);
    }
  };
  caseAuthor(0);
  ForEachOf(text, length, ';', [&](std::size_t semicolon) { caseAuthor(semicolon + 1); });

  Builder authors(LineBuffer);
  std::size_t pos = 0;
  ForEachOf(text, length, ';', [&](std::size_t semicolon) {
    authors.AppendPiece(text + pos, semicolon - pos, length - pos);
    authors.AppendLineBreak();
    pos = semicolon + 1;
  });
  authors.Append(text + pos, length - pos);
  ReleaseSlotText(Authors);
  PutSlotText(Authors, authors.Text(), authors.Length());
}

// Each ", " becomes a line break, and the keyword after it gets a capital.
void SplitKeywords() {
  char* text = RefRecord.Slot(Keywords);
  if (text == nullptr) return;
  const std::size_t length = SlotLengths[Keywords];
  ForEachOf(text, length, ',', [&](std::size_t i) {
    if (i + 1 == length || text[i + 1] != ' ') return;
    text[i] = '\r';
    text[i + 1] = '\n';
    if (i + 2 < length) UpcaseLetter(text[i + 2]);
  });
}

// "unread" and the document type go in front of the record's own keywords.
void AddExtraKeywords() {
  Builder keywords(LineBuffer);
  if (IsiOptions & OptUnread) keywords.Append("unread");
  if (const char* docType = RefRecord.Slot(DocumentType); (IsiOptions & OptDocTypeAsKeyword) && docType != nullptr) {
    if (!keywords.Empty()) keywords.AppendLineBreak();
    keywords.Append(docType, SlotLengths[DocumentType]);
  }
  if (keywords.Empty()) return;
  if (const char* own = RefRecord.Slot(Keywords); own != nullptr) {
    keywords.AppendLineBreak();
    keywords.Append(own, SlotLengths[Keywords]);
    ReleaseSlotText(Keywords);
  }
  PutSlotText(Keywords, keywords.Text(), keywords.Length());
}

}  // namespace

void PostProcessRecord() {
  JoinAndCaseFields();
  RebuildAuthors();
  SplitKeywords();
  AddExtraKeywords();
}
