#include "cas_fieldparse.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cas_options.h"
#include "cas_sourcesplit.h"
#include "cas_state.h"
#include "cas_texthelp.h"

namespace {

constexpr std::uint16_t LimitOf(int slot) { return SlotLimit[slot - 1]; }

// The line being parsed.
TextSpan Line;

// The line's text: past the tag columns, trimmed.
TextSpan LineText() { return TrimmedWhitespace(AfterTagColumns(Line)); }

// True while the line being parsed holds no NUL, as almost every line does:
// its parts then go to the slots without a search for one.
bool LineNulFree;

void AppendSpan(int slot, TextSpan text) {
  if (LineNulFree)
    AppendCharsToSlot(slot, text.Chars, text.Length);
  else
    AppendTextToSlot(slot, text.Chars, text.Length);
}

// One more line of a text joined by spaces (Title, Abstract).
[[gnu::noinline]] void JoinLine(int slot) {
  const TextSpan text = LineText();
  if (AddToCount(slot, text.Length + 1u) <= LimitOf(slot)) {
    AppendSpan(slot, text);
    AppendToSlot(slot, " ");
  } else {
    Truncated = true;
  }
}

// An item of a CR LF list, when the count admits it.
void AppendItem(int slot, TextSpan item, bool lineEnd) {
  if (AddToCount(slot, item.Length + 2u) <= LimitOf(slot)) {
    AppendSpan(slot, item);
    if (lineEnd) AppendToSlot(slot, "\r\n");
  } else {
    Truncated = true;
  }
}

// True when the author text ends in a name that no semicolon has closed: the
// previous AU line broke off inside it.
bool AuthorNameOpen() {
  const std::size_t length = SlotLength(Authors);
  return length > 0 && RefRecord.Slot(Authors)[length - 1] != '\n';
}

// An author name; one that continues the open name of the line before is
// joined to it with a space, which counts toward the limit.
void AppendName(TextSpan name, bool lineEnd, bool continuesName) {
  const bool space = continuesName && name.Length > 0;
  if (AddToCount(Authors, name.Length + 2u + (space ? 1u : 0u)) <= LimitOf(Authors)) {
    if (space) AppendToSlot(Authors, " ");
    AppendSpan(Authors, name);
    if (lineEnd) AppendToSlot(Authors, "\r\n");
  } else {
    Truncated = true;
  }
}

#if defined(__SSE2__)
// Where whitespace stands in a block: "\t\n\v\f\r" and the blank.
__m128i WhitespaceOf(__m128i c) {
  const __m128i offset = _mm_sub_epi8(c, _mm_set1_epi8(9));  // "\t\n\v\f\r" as c - 9 <= 4
  return _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(4)), offset),
                      _mm_cmpeq_epi8(c, _mm_set1_epi8(' ')));
}

// Bit i % 64 of word i / 64 is set where the copy of a line's text holds a
// semicolon (Semicolons), whitespace or a semicolon (Stops), a blank
// (Blanks): by blocks of sixteen, the copy holding blanks after the text's
// n characters. Only the words that hold the text's marks are written (and
// read).
struct NameMarks {
  std::uint64_t Semicolons[4];
  std::uint64_t Stops[4];
  std::uint64_t Blanks[4];
};

void MarkNames(const char* copy, std::size_t n, NameMarks& marks) {
  for (std::size_t w = 0; w * 64 < n; ++w) {
    std::uint64_t semicolons = 0, stops = 0, blanks = 0;
    for (std::size_t k = 0; k < 64 && w * 64 + k < n; k += 16) {
      const __m128i c = _mm_load_si128(reinterpret_cast<const __m128i*>(copy + w * 64 + k));
      const __m128i semicolon = _mm_cmpeq_epi8(c, _mm_set1_epi8(';'));
      const __m128i blank = _mm_cmpeq_epi8(c, _mm_set1_epi8(' '));
      const __m128i stop = _mm_or_si128(WhitespaceOf(c), semicolon);
      semicolons |= static_cast<std::uint64_t>(_mm_movemask_epi8(semicolon)) << k;
      stops |= static_cast<std::uint64_t>(_mm_movemask_epi8(stop)) << k;
      blanks |= static_cast<std::uint64_t>(_mm_movemask_epi8(blank)) << k;
    }
    marks.Semicolons[w] = semicolons;
    marks.Stops[w] = stops;
    marks.Blanks[w] = blanks;
  }
}

// Whether the marked text of n characters is in the usual form (see
// AppendUsualNames): no stop at either end (but an open line's semicolon at
// its end, with no whitespace before it), and at each other semicolon at i
// no stop at i - 1, a blank at i + 1, no stop at i + 2, the marks' bits
// carried from word to word. The words past the text's are not looked at:
// only a semicolon at n - 1 or n - 2 could carry into one, and the tests of
// the text's end rule those out (one at n - 2 has no blank after it).
bool InUsualForm(const NameMarks& marks, const char* copy, std::size_t n, bool open) {
  if (IsWhitespace(copy[0]) || copy[0] == ';' || IsWhitespace(copy[n - 1]) || (open && IsWhitespace(copy[n - 2])))
    return false;
  std::uint64_t wrong = 0, stopCarry = 0, innerCarry = 0, innerCarry2 = 0;
  for (std::size_t w = 0; w * 64 < n; ++w) {
    std::uint64_t inner = marks.Semicolons[w];  // all but an open line's last
    if (open && w == (n - 1) / 64) inner &= ~(std::uint64_t{1} << ((n - 1) % 64));
    wrong |= (marks.Stops[w] << 1 | stopCarry) & inner;
    wrong |= (inner << 1 | innerCarry) & ~marks.Blanks[w];
    wrong |= (inner << 2 | innerCarry2) & marks.Stops[w];
    stopCarry = marks.Stops[w] >> 63;
    innerCarry = inner >> 63;
    innerCarry2 = inner >> 62;
  }
  return wrong == 0;
}

// An author line in the usual form: a name, then "; " and a name, and so
// on, no name empty and none with whitespace at either end but the one
// blank after each semicolon; the line may end with the semicolon after its
// last name, when its names go on in the next line (open). Its names, each
// trimmed and followed by CR LF but an open last one, are then the line's
// text with each semicolon and the blank after it made CR LF, and they count
// two more than the text's length (three when open): where the count admits
// them all, they are written at once (true). Any other line, or one whose
// names do not all fit, is left to the names' own path (false), nothing
// written. The line is looked at and copied by blocks of sixteen from a copy
// of it with blanks after it.
bool AppendUsualNames(TextSpan text, bool continuesName) {
  const std::size_t n = text.Length;
  const std::size_t space = continuesName ? 1 : 0;
  if (n < 2 || SlotCount[Authors - 1] + n + 3 + space > LimitOf(Authors) ||
      SlotBufferSize[Authors - 1] - SlotEnd[Authors - 1] < space + n + 16)
    return false;
  alignas(16) char copy[256 + 16];
  if (n >= 16) {
    for (std::size_t at = 0; at + 16 < n; at += 16)
      _mm_store_si128(reinterpret_cast<__m128i*>(copy + at), _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.Chars + at)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + n - 16), _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.Chars + n - 16)));
  } else {
    std::memcpy(copy, text.Chars, n);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + n), _mm_set1_epi8(' '));
  NameMarks marks;
  MarkNames(copy, n, marks);
  const bool open = copy[n - 1] == ';';
  if (!InUsualForm(marks, copy, n, open)) return false;
  AddToCount(Authors, n + 2 + (open ? 1 : 0) + space);
  char* out = RefRecord.Slot(Authors) + SlotEnd[Authors - 1];
  if (space) *out++ = ' ';
  for (std::size_t i = 0; i < n; i += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_load_si128(reinterpret_cast<const __m128i*>(copy + i)));
  for (std::size_t w = 0; w * 64 < n; ++w)
    for (std::uint64_t semicolons = marks.Semicolons[w]; semicolons != 0; semicolons &= semicolons - 1) {
      char* const semicolon = out + w * 64 + static_cast<unsigned>(std::countr_zero(semicolons));
      semicolon[0] = '\r';
      semicolon[1] = '\n';
    }
  const std::size_t written = open ? n + 1 : n;
  out[written] = '\0';
  SlotEnd[Authors - 1] += space + written;
  return true;
}
#endif

// Names separated by semicolons; the text after the last one ends the line
// without a separator, and the next AU line's first name continues it. A
// line without a NUL in the usual form, as most are, is written at once.
[[gnu::noinline]] void ParseAuthors() {
  TextSpan rest = AfterTagColumns(Line);
  bool continuesName = AuthorNameOpen();
#if defined(__SSE2__)
  if (LineNulFree && AppendUsualNames(rest, continuesName)) return;
#endif
  while (const void* found = std::memchr(rest.Chars, ';', rest.Length)) {
    const auto k = static_cast<std::size_t>(static_cast<const char*>(found) - rest.Chars);
    AppendName(TrimmedWhitespace({rest.Chars, k}), true, continuesName);
    continuesName = false;
    rest = {rest.Chars + k + 1, rest.Length - k - 1};
  }
  AppendName(TrimmedWhitespace(rest), false, continuesName);
}

// A CS line goes in front of the address text.
[[gnu::noinline]] void ParseCorporateSource() {
  const TextSpan text = LineText();
  if (SlotCount[Address - 1] != 0) {
    if (AddToCount(Address, text.Length + 2u) <= LimitOf(Address))
      PrependLineToSlot(Address, text.Chars, text.Length);
    else
      Truncated = true;
  } else if (AddToCount(Address, text.Length) <= LimitOf(Address)) {
    AppendSpan(Address, text);
  } else {
    Truncated = true;
  }
}

// An LO line goes at the end of the address text.
[[gnu::noinline]] void ParseLocation() {
  const TextSpan text = LineText();
  if (SlotCount[Address - 1] != 0 && AddToCount(Address, 2) <= LimitOf(Address)) AppendToSlot(Address, "\r\n");
  if (AddToCount(Address, text.Length) <= LimitOf(Address))
    AppendSpan(Address, text);
  else
    Truncated = true;
}

[[gnu::noinline]] void ParseYear() {
  TextSpan text = LineText();
  if (text.Length > LimitOf(Year)) {
    Truncated = true;
    text.Length = LimitOf(Year);
  }
  SetSlotText(Year, text.Chars, text.Length);
}

[[gnu::noinline]] void ParseSource() {
  const TextSpan text = LineText();
  const std::size_t room = sizeof SourceText.Chars - SourceText.Length;
  const std::size_t n = text.Length < room ? text.Length : room;
  std::memcpy(SourceText.Chars + SourceText.Length, text.Chars, n);
  SourceText.Length = static_cast<std::uint8_t>(SourceText.Length + n);
  if (SourceText.Length < sizeof SourceText.Chars) SourceText.Chars[SourceText.Length++] = ' ';
}

// The document-type keyword: tested for its room before it is counted.
void AddDocTypeKeyword(const DocType& type) {
  const int count = SlotCount[Keywords - 1];
  if (count + type.KeywordRoom >= LimitOf(Keywords)) return;
  if (count != 0) AppendToSlot(Keywords, "\r\n");
  AppendToSlot(Keywords, type.Keyword);
  AddToCount(Keywords, static_cast<std::size_t>(type.KeywordCount));
}

[[gnu::noinline]] void ParseDocType() {
  const TextSpan text = AfterTagColumns(Line);
  DocTypeLetter = text.Length > 0 ? text.Chars[0] : '\0';
  const DocType* type = DocTypeOf(DocTypeLetter);
  if (type == nullptr) return;
  RefRecord.RefKind = type->Kind;
  if (CasOptions & OptDocTypeKeyword) AddDocTypeKeyword(*type);
}

// KeywordSeparatorSet as a table of 256 flags: one load a character.
constexpr std::array<bool, 256> KeywordSeparators = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = InSet(KeywordSeparatorSet, static_cast<unsigned char>(c));
  return table;
}();

bool IsKeywordSeparator(char c) { return KeywordSeparators[static_cast<unsigned char>(c)]; }

// TrimmedSpan(KeywordSeparatorSet, text) by the table.
TextSpan TrimmedKeywordSpan(TextSpan text) {
  while (text.Length > 0 && IsKeywordSeparator(text.Chars[0])) {
    ++text.Chars;
    --text.Length;
  }
  while (text.Length > 0 && IsKeywordSeparator(text.Chars[text.Length - 1])) --text.Length;
  return text;
}

// One past the text's last blank or semicolon, 0 with none: the words
// before it end at any separator, what follows is the last keyword.
std::size_t SplitEndOf(TextSpan text) {
  std::size_t splitEnd = text.Length;
  while (splitEnd > 0 && text.Chars[splitEnd - 1] != ';' && text.Chars[splitEnd - 1] != ' ') --splitEnd;
  return splitEnd;
}

#if defined(__SSE2__)
// Bit i % 64 of word i / 64 is set where text[i] is a keyword separator
// (Words) and where it is a blank or a semicolon (Splits), for the n <= 255
// characters of a line: sixteen at a time, the last few by a block that
// ends at text[n - 1], its bits shifted to their places. The blocks are
// copied to Copy as they are read, and sixteen blanks after them: a block
// read there from any place of the text holds only what was written.
struct SeparatorBits {
  std::uint64_t Words[4];
  std::uint64_t Splits[4];
  alignas(16) char Copy[256 + 16];
};

// The marks of the sixteen characters at text + from, copied to Copy.
struct BlockMarks {
  std::uint64_t Separators;
  std::uint64_t Splits;
};

BlockMarks MarkBlock(const char* text, std::size_t from, SeparatorBits& bits) {
  const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bits.Copy + from), c);
  const __m128i splits = _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(c, _mm_set1_epi8(';')));
  const __m128i all = _mm_or_si128(_mm_or_si128(WhitespaceOf(c), splits), _mm_cmpeq_epi8(c, _mm_set1_epi8(',')));
  return {static_cast<std::uint64_t>(_mm_movemask_epi8(all)), static_cast<std::uint64_t>(_mm_movemask_epi8(splits))};
}

// Four blocks make a word of marks at once, by shifts the compiler knows.
void FindSeparators(const char* text, std::size_t n, SeparatorBits& bits) {
  std::memset(bits.Words, 0, sizeof bits.Words);
  std::memset(bits.Splits, 0, sizeof bits.Splits);
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const BlockMarks m0 = MarkBlock(text, i, bits), m1 = MarkBlock(text, i + 16, bits);
    const BlockMarks m2 = MarkBlock(text, i + 32, bits), m3 = MarkBlock(text, i + 48, bits);
    bits.Words[i / 64] = m0.Separators | m1.Separators << 16 | m2.Separators << 32 | m3.Separators << 48;
    bits.Splits[i / 64] = m0.Splits | m1.Splits << 16 | m2.Splits << 32 | m3.Splits << 48;
  }
  // Marks the block at from into bits from place on, dropping the first skip marks.
  const auto mark = [&bits, text](std::size_t from, std::size_t place, unsigned skip) {
    const BlockMarks m = MarkBlock(text, from, bits);
    bits.Words[place / 64] |= (m.Separators >> skip) << (place % 64);
    bits.Splits[place / 64] |= (m.Splits >> skip) << (place % 64);
  };
  for (; i + 16 <= n; i += 16) mark(i, i, 0);
  if (i < n && n >= 16) {
    mark(n - 16, i, static_cast<unsigned>(16 - (n - i)));
  } else {
    for (; i < n; ++i) {
      bits.Copy[i] = text[i];
      bits.Words[i / 64] |= static_cast<std::uint64_t>(IsKeywordSeparator(text[i])) << (i % 64);
      bits.Splits[i / 64] |= static_cast<std::uint64_t>(text[i] == ' ' || text[i] == ';') << (i % 64);
    }
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bits.Copy + n), _mm_set1_epi8(' '));
}

// SplitEndOf the text by its marks.
std::size_t SplitEndOf(const SeparatorBits& bits) {
  for (std::size_t w = 4; w > 0; --w)
    if (const std::uint64_t splits = bits.Splits[w - 1]; splits != 0)
      return (w - 1) * 64 + 64 - static_cast<std::size_t>(std::countl_zero(splits));
  return 0;
}

// Where the text's words end and start, taken in turn from the first on:
// a place whose character is a separator and the one before is not (a
// word's end), or the other way round (a word's start). The text starts and
// ends with a word, so the places alternate, an end first, and every end
// has a start after it; the place just past the text is marked as a
// separator, the end of the last word. The edges of each 64-bit word of
// marks are found as the reading comes to it, with the last mark of the
// word before carried in.
class EdgeReader {
 public:
  EdgeReader(SeparatorBits& bits, std::size_t n) : separators_(bits.Words) {
    separators_[n / 64] |= std::uint64_t{1} << (n % 64);  // n < 256
    edges_ = separators_[0] ^ separators_[0] << 1;      // the text starts with a word
  }
  // The next edge's place; its mark is cleared.
  std::size_t Next() {
    while (edges_ == 0) {
      ++word_;
      edges_ = separators_[word_] ^ (separators_[word_] << 1 | separators_[word_ - 1] >> 63);
    }
    const std::size_t place = word_ * 64 + static_cast<unsigned>(std::countr_zero(edges_));
    edges_ &= edges_ - 1;
    return place;
  }

 private:
  std::uint64_t* separators_;
  std::uint64_t edges_;
  std::size_t word_ = 0;
};

// The words before the text's split end (SplitEndOf), each followed by CR
// LF, then the last keyword, written straight into the slot. Only for a line without a NUL
// whose every keyword fits: each then adds to the count just what it writes,
// its CR LF included, and the last one its CR LF unwritten. The words' ends
// and starts are found for the whole line at once and taken in turn, lowest
// mark first, and each word of up to sixteen characters (the last keyword
// too) is copied by one block of sixteen from the line's copy: no branch per
// character, and none on a word's length but for the rare long word.
void WriteKeywords(TextSpan text) {
  const std::size_t filled = SlotEnd[Keywords - 1];
  char* const begin = RefRecord.Slot(Keywords) + filled;
  char* out = begin;
  SeparatorBits bits;
  FindSeparators(text.Chars, text.Length, bits);
  const std::size_t splitEnd = SplitEndOf(bits);
  // The block written may pass the word's end by up to sixteen bytes, which
  // the slot has room for: each word and its CR LF take at most twice the
  // characters from its start to the next word's.
  const std::size_t blockLength = SlotBufferSize[Keywords - 1] - filled >= 2 * text.Length + 16 ? 16 : 0;
  EdgeReader edges(bits, text.Length);
  std::size_t start = 0;  // the text starts with a word
  for (;;) {
    const std::size_t end = edges.Next();
    if (end >= splitEnd) break;  // the word from start on is the last keyword
    const std::size_t n = end - start;
    if (n <= blockLength)  // the bytes after the word are overwritten
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(bits.Copy + start)));
    else
      std::memcpy(out, text.Chars + start, n);
    out[n] = '\r';
    out[n + 1] = '\n';
    out += n + 2;
    start = edges.Next();
  }
  const auto words = static_cast<std::size_t>(out - begin);
  const std::size_t last = text.Length - start;  // the last keyword's length
  if (last <= blockLength) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_loadu_si128(reinterpret_cast<const __m128i*>(bits.Copy + start)));
    out[last] = '\0';
    SlotEnd[Keywords - 1] += words + last;
  } else {
    SlotEnd[Keywords - 1] += words;
    // By the slot's block copy: an inline loop would be a string move.
    AppendCharsToSlot(Keywords, text.Chars + start, last);
  }
  AddToCount(Keywords, words + last + 2);
}
#else
// What a character of a keyword line writes first: itself, or CR for a separator.
constexpr std::array<char, 256> KeywordOutChars = [] {
  std::array<char, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = KeywordSeparators[c] ? '\r' : static_cast<char>(c);
  return table;
}();

// Where the line's last keyword starts: the first non-separator at or after
// splitEnd, or the text's end.
std::size_t LastKeywordStart(TextSpan text, std::size_t splitEnd) {
  while (splitEnd < text.Length && IsKeywordSeparator(text.Chars[splitEnd])) ++splitEnd;
  return splitEnd;
}

// The words before the text's split end (SplitEndOf), each followed by CR
// LF, then the last keyword, written in one pass straight into the slot. Only for a line
// without a NUL whose every keyword fits: each then adds to the count just
// what it writes, its CR LF included, and the last one its CR LF unwritten.
// Each character writes two bytes (its own or CR, then LF) and the write
// position moves on by what is kept: a branch at each word's end would be
// mispredicted as often as not. The caller leaves room for the two bytes
// written past the text.
void WriteKeywords(TextSpan text) {
  const std::size_t splitEnd = SplitEndOf(text);
  char* const begin = RefRecord.Slot(Keywords) + SlotEnd[Keywords - 1];
  char* out = begin;
  // How far the position moves, by (the character before is a separator,
  // this one is): a word's character is kept, the separator after a word
  // keeps CR LF, a further separator nothing. Looked up, not chosen, so that
  // the loop has no branch but its own.
  constexpr std::uint8_t Advance[4] = {1, 2, 1, 0};
  unsigned previous = 1;  // as if a separator stood before the text
  for (std::size_t i = 0; i < splitEnd; ++i) {
    const auto c = static_cast<unsigned char>(text.Chars[i]);
    const unsigned separator = KeywordSeparators[c];
    out[0] = KeywordOutChars[c];
    out[1] = '\n';
    out += Advance[(previous << 1) | separator];
    previous = separator;
  }
  const auto words = static_cast<std::size_t>(out - begin);
  SlotEnd[Keywords - 1] += words;
  // The last keyword by the slot's block copy: an inline loop would be a string move.
  const std::size_t start = LastKeywordStart(text, splitEnd);
  AppendCharsToSlot(Keywords, text.Chars + start, text.Length - start);
  AddToCount(Keywords, words + (text.Length - start) + 2);
}
#endif

// Words separated by blanks, semicolons and (in a line that has one of
// those) commas, one keyword each. A word ends at any separator while a
// blank or a semicolon is still ahead; what follows the last of those is the
// line's last keyword, whatever it holds.
[[gnu::noinline]] void ParseKeywords() {
  const TextSpan text = TrimmedKeywordSpan(AfterTagColumns(Line));
  if (SlotCount[Keywords - 1] != 0 && AddToCount(Keywords, 2) <= LimitOf(Keywords)) AppendToSlot(Keywords, "\r\n");
  // Words of one character and a separator each add at most 2 * Length + 1
  // to the count: with that, the two bytes written past it and a NUL, every
  // keyword fits, and the count, never below the text's length, guards the
  // slot's buffer.
  if (LineNulFree && SlotCount[Keywords - 1] + 2 * text.Length + 4 <= LimitOf(Keywords)) {
    WriteKeywords(text);
    return;
  }
  // The text starts and ends with no separator, so each word is at least one
  // character and ends before splitEnd.
  const std::size_t splitEnd = SplitEndOf(text);
  std::size_t start = 0;
  while (start < splitEnd) {
    std::size_t end = start;
    while (!IsKeywordSeparator(text.Chars[end])) ++end;
    AppendItem(Keywords, {text.Chars + start, end - start}, true);
    start = end + 1;
    while (start < text.Length && IsKeywordSeparator(text.Chars[start])) ++start;
  }
  AppendItem(Keywords, {text.Chars + start, text.Length - start}, false);
}

// One keyword of the language or accession number: counted first, then
// tested with the text counted again; never marks the record truncated.
[[gnu::noinline]] void AddCountedKeyword() {
  const TextSpan text = LineText();
  const std::size_t len = text.Length;
  const std::uint16_t count = AddToCount(Keywords, len + 2);
  if (count == len + 2) {
    AppendSpan(Keywords, text);
  } else if (len + count + 2 < LimitOf(Keywords)) {
    AppendToSlot(Keywords, "\r\n");
    AppendSpan(Keywords, text);
  }
}

void ParseLanguage() {
  if (CasOptions & OptLanguageKeyword) AddCountedKeyword();
}

void ParseAccession() {
  if (!(CasOptions & OptSourceKeyword) || AccessionTaken) return;
  AddCountedKeyword();
  AccessionTaken = true;
}

void ParseTitle() { JoinLine(Title); }
void ParseAbstract() { JoinLine(Abstract); }

// A tag's two characters as one number.
constexpr unsigned TagCode(char first, char second) {
  return static_cast<unsigned>(static_cast<unsigned char>(first)) << 8 | static_cast<unsigned char>(second);
}

// A type whose keyword needs room for itself and a line end, and counts as much.
constexpr DocType Plain(char letter, std::uint8_t kind, const char* keyword, void (*split)()) {
  const int n = static_cast<int>(std::char_traits<char>::length(keyword)) + 2;
  return {letter, kind, keyword, n, n, split};
}

// The letters live here and nowhere else: each one's kind, its keyword, and
// how the source citation of its records is cut.
constexpr DocType DocTypes[] = {
    Plain('J', KindArticle, "Journal", SplitJournalSource),
    Plain('T', KindOther, "Technical Report", SplitOtherSource),
    Plain('C', KindOther, "Conference Proceedings", SplitBookSource),  // cut as a book: editors and pages
    Plain('P', KindOther, "Patent", SplitOtherSource),
    Plain('D', KindOther, "Dissertation", SplitOtherSource),
    {'B', KindBook, "Book", 15, 6, SplitBookSource},  // needs room for 15, counts 6
};

}  // namespace

void ParseFieldLine() {
  ParseFieldLine(SpanOf(CurrentLine), std::memchr(CurrentLine.Chars, '\0', CurrentLine.Length) != nullptr);
}

// What a line does to the record, by the two characters of its field's tag.
// Tested in turn, the most frequent lines first; the runs of lines of one
// field make the tests easy to predict. The handlers that do some work are
// kept out of line (noinline): inlined, their registers would be saved and
// restored for every line, also for the many (the answer line, LA and AN
// without their options) that do nothing.
void ParseFieldLine(TextSpan line, bool lineHoldsNul) {
  Line = line;
  LineNulFree = !lineHoldsNul;
  const unsigned tag = TagCode(FieldTag[0], FieldTag[1]);
  if (tag == TagCode('A', 'B')) return ParseAbstract();
  if (tag == TagCode('K', 'W')) return ParseKeywords();
  if (tag == TagCode('T', 'I')) return ParseTitle();
  if (tag == TagCode('A', 'U')) return ParseAuthors();          // a name broken at the line's end is joined
  if (tag == TagCode('C', 'S')) return ParseCorporateSource();  // each line goes in front of the address
  if (tag == TagCode('L', 'O')) return ParseLocation();
  if (tag == TagCode('S', 'O')) return ParseSource();           // kept whole; cut once the record is read
  if (tag == TagCode('P', 'Y')) return ParseYear();             // every line replaces the year
  if (tag == TagCode('D', 'T')) return ParseDocType();
  if (tag == TagCode('L', 'A')) return ParseLanguage();         // a keyword, with the option only
  if (tag == TagCode('A', 'N')) return ParseAccession();        // a keyword, with the option only; its first line only
}

const DocType* DocTypeOf(char letter) {
  for (const DocType& type : DocTypes)
    if (type.Letter == letter) return &type;
  return nullptr;
}

