#include "text.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Code points of the Windows-1252 bytes 0x80 to 0x9F. The five bytes it
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) keep the code point of the
// same number; every other byte is its own code point.
constexpr char32_t C1Points[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The UTF-8 of each byte from 0x80 on (two or three bytes).
struct AnsiUtf8 {
  char text[128][3];
  unsigned char length[128];
};

AnsiUtf8 MakeAnsiUtf8() {
  AnsiUtf8 t{};
  for (int c = 0x80; c < 0x100; ++c) {
    const char32_t point = c < 0xA0 ? C1Points[c - 0x80] : static_cast<char32_t>(c);
    char* text = t.text[c - 0x80];
    if (point < 0x800) {
      text[0] = static_cast<char>(0xC0 | (point >> 6));
      text[1] = static_cast<char>(0x80 | (point & 0x3F));
      t.length[c - 0x80] = 2;
    } else {
      text[0] = static_cast<char>(0xE0 | (point >> 12));
      text[1] = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
      text[2] = static_cast<char>(0x80 | (point & 0x3F));
      t.length[c - 0x80] = 3;
    }
  }
  return t;
}

const AnsiUtf8 AnsiUtf8Bytes = MakeAnsiUtf8();

// The length of the run of ASCII bytes at p, tested eight bytes at a time.
std::size_t AsciiRun(const char* p, const char* end) {
  const char* q = p;
  for (std::uint64_t block = 0; end - q >= 8; q += 8) {
    std::memcpy(&block, q, 8);
    if ((block & 0x8080808080808080u) != 0) break;
  }
  while (q < end && static_cast<unsigned char>(*q) < 0x80) ++q;
  return static_cast<std::size_t>(q - p);
}

// A byte that OneLine makes part of a gap: a control character or a blank.
bool IsGap(char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7F; }

// Sixteen bytes as masks, bit i for byte i: the bytes that OneLine never
// copies as they are (control characters and the bytes from 0x80 on, and
// for a JSON literal '"' and '\\' too), and the blanks, which it copies but
// after another gap.
struct Block {
  std::uint32_t special;
  std::uint32_t blank;
  // The bytes not copied as they are: the special ones and each blank
  // after a gap (lastGap: the byte before the block was one).
  std::uint32_t Stops(bool lastGap) const { return special | (blank & ((blank << 1) | std::uint32_t{lastGap})); }
};

#if defined(__SSE2__)
template <bool Json = false>
Block Look(const char* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // One signed compare of each byte plus one: below 0x21 are the control
  // characters (0x01 to 0x20 then), 0x7F and 0xFF (which wrap to -128 and
  // 0) and the bytes from 0x80 on (negative).
  __m128i special = _mm_cmplt_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(1)), _mm_set1_epi8(0x21));
  if (Json)
    special = _mm_or_si128(special, _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                                 _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))));
  return {static_cast<unsigned>(_mm_movemask_epi8(special)),
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))))};
}
#else
template <bool Json = false>
Block Look(const char* p) {
  Block b{0, 0};
  for (unsigned i = 0; i < 16; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    b.special |= unsigned{c < 0x20 || c >= 0x7F || (Json && (c == '"' || c == '\\'))} << i;
    b.blank |= unsigned{c == ' '} << i;
  }
  return b;
}
#endif

// Thirty-two bytes as one block: half the loop's work a byte where a text
// runs long without a stop, as abstracts do.
template <bool Json = false>
Block Look32(const char* p) {
  const Block low = Look<Json>(p);
  const Block high = Look<Json>(p + 16);
  return {low.special | high.special << 16, low.blank | high.blank << 16};
}

// Base letters of the Windows-1252 letters 0xC0 to 0xFF ("" for no letter).
constexpr const char* UpperFold[64] = {
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    "d", "n", "o", "o", "o", "o", "o", "",  "o", "u", "u", "u", "u", "y", "th", "ss",
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    "d", "n", "o", "o", "o", "o", "o", "",  "o", "u", "u", "u", "u", "y", "th", "y"};

}  // namespace

std::string Utf8FromAnsi(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size() + ansi.size() / 8);
  const char* p = ansi.data();
  const char* const end = p + ansi.size();
  while (p < end) {
    const std::size_t run = AsciiRun(p, end);  // ASCII stays as it is
    out.append(p, run);
    p += run;
    if (p == end) break;
    const auto c = static_cast<unsigned char>(*p++) - 0x80;
    out.append(AnsiUtf8Bytes.text[c], AnsiUtf8Bytes.length[c]);
  }
  return out;
}

std::string OneLine(std::string_view text) {
  // Every gap byte is written as a blank, but only the first of a run is
  // kept, and none at the start: no branch per byte but the loop's. What is
  // left at the end is at most one blank.
  std::string out(text.size(), '\0');
  char* const begin = out.data();
  char* to = begin;
  bool lastGap = true;
  for (const char c : text) {
    const bool gap = IsGap(c);
    *to = gap ? ' ' : c;
    to += !(gap && lastGap);
    lastGap = gap;
  }
  if (to != begin && to[-1] == ' ') --to;
  out.resize(static_cast<std::size_t>(to - begin));
  return out;
}

namespace {

// The conversion into to, which has room for three bytes a byte of the text
// (and, for a list, the separator once a line). Without list, the whole text
// is one field. With list, each line (split at each CR and each LF) is an
// item converted on its own, the empty ones left out and the others joined
// by the separator: one pass over the bytes for all of them. Json: each '"'
// and '\\' gets a backslash before it, as in a JSON literal (two bytes of
// room for one).
template <bool Json = false>
char* Convert(char* to, std::string_view ansi, bool list, std::string_view separator) {
  const char* p = ansi.data();
  const char* const end = p + ansi.size();
  char* const first = to;  // where the first item begins
  char* item = to;         // where this item begins
  bool lastGap = true;
  // The byte at p stops the copy: a byte beyond ASCII, a line end of a
  // list, or a gap.
  const auto stop = [&] {
    const auto c = static_cast<unsigned char>(*p++);
    if (c >= 0x80) {
      // No byte of a character beyond ASCII is a gap.
      std::memcpy(to, AnsiUtf8Bytes.text[c - 0x80], 3);
      to += AnsiUtf8Bytes.length[c - 0x80];
      lastGap = false;
    } else if (Json && (c == '"' || c == '\\')) {
      to[0] = '\\';
      to[1] = static_cast<char>(c);
      to += 2;
      lastGap = false;
    } else if (list && (c == '\r' || c == '\n')) {
      // The item ends; one with text gets the separator after it, which
      // the end takes back when no item follows.
      if (to != item && to[-1] == ' ') --to;
      if (to != item) {
        if (separator.size() < 16) {
          CopyShort(to, separator.data(), separator.size());
        } else {
          std::memcpy(to, separator.data(), separator.size());
        }
        to += separator.size();
        item = to;
      }
      // Up to the next item's text, every gap and line end gives nothing:
      // the LF of a CR LF is passed over here, not as a stop of its own.
      while (p < end && IsGap(*p)) ++p;
      lastGap = true;
    } else {
      // Only the first gap of a run is written, as a blank; the rest of
      // the run (but a list's line end) is passed over here.
      *to = ' ';
      to += !lastGap;
      while (p < end && IsGap(*p) && !(list && (*p == '\r' || *p == '\n'))) ++p;
      lastGap = true;
    }
  };
  // A block of width bytes at p, copied whole (room enough, as they are
  // still to read) and kept up to its first stop.
  const auto take = [&](const Block& block, unsigned width) {
    const std::uint32_t stops = block.Stops(lastGap);
    std::memcpy(to, p, width);
    if (stops == 0) {
      p += width;
      to += width;
      lastGap = (block.blank >> (width - 1)) != 0;
      return;
    }
    const auto run = static_cast<unsigned>(std::countr_zero(stops));
    p += run;
    to += run;
    if (run > 0) lastGap = (block.blank >> (run - 1) & 1) != 0;
    stop();
  };
  // A list's items are short (names, keywords): the wider block would
  // mostly be looked at again after the first line end.
  if (!list) {
    while (end - p >= 32) take(Look32<Json>(p), 32);
  }
  while (end - p >= 16) take(Look<Json>(p), 16);
  // The last few looked at in a copy, so that nothing past the text is
  // read, and written exactly.
  while (p < end) {
    const auto left = static_cast<unsigned>(end - p);
    char bytes[16] = {};
    CopyShort(bytes, p, left);
    const Block block = Look<Json>(bytes);
    const auto run = static_cast<unsigned>(std::countr_zero(block.Stops(lastGap) | ~0u << left));
    CopyShort(to, p, run);
    p += run;
    to += run;
    if (run > 0) lastGap = (block.blank >> (run - 1) & 1) != 0;
    if (run < left) stop();
  }
  if (to != item && to[-1] == ' ') --to;
  if (to == item && item != first) to -= separator.size();
  return to;
}

}  // namespace

char* PutOneLineUtf8(char* to, std::string_view ansi) { return Convert(to, ansi, false, {}); }

char* PutOneLineJson(char* to, std::string_view ansi) { return Convert<true>(to, ansi, false, {}); }

char* PutOneLineUtf8List(char* to, std::string_view ansi, std::string_view separator) {
  return Convert(to, ansi, true, separator);
}

void AppendOneLineUtf8(std::string& out, std::string_view ansi) {
  const std::size_t start = out.size();
  out.resize(start + 3 * ansi.size());
  char* const to = PutOneLineUtf8(out.data() + start, ansi);
  out.resize(static_cast<std::size_t>(to - out.data()));
}

namespace {

bool IsPrintable(unsigned char c) { return c > ' ' && c < 0x7F; }
bool IsListGap(unsigned char c) { return c == ' ' || c == '\r' || c == '\n'; }

// The plain list's bytes from i on, one at a time: false at the first
// that makes it no plain list.
bool PutPlainTail(char* to, std::string_view ansi, std::size_t i, char first, char second) {
  for (; i < ansi.size(); ++i) {
    const auto c = static_cast<unsigned char>(ansi[i]);
    const auto next = i + 1 < ansi.size() ? static_cast<unsigned char>(ansi[i + 1]) : 'x';
    if (!IsPrintable(c) && !IsListGap(c)) return false;
    if ((c == '\r') != (next == '\n')) return false;  // a CR only before an LF, an LF only after a CR
    if (IsListGap(c) && IsListGap(next) && c != '\r') return false;
    to[i] = c == '\r' ? first : c == '\n' ? second : static_cast<char>(c);
  }
  return true;
}

}  // namespace

char* PutPlainList(char* to, std::string_view ansi, char first, char second) {
  // No gap at either end (no empty first or last line, nothing to trim).
  if (ansi.empty() || IsListGap(static_cast<unsigned char>(ansi.front())) ||
      IsListGap(static_cast<unsigned char>(ansi.back())))
    return nullptr;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes from at and each one's next byte: the same tests as
  // PutPlainTail's, and the sixteen written.
  const auto eq = [](__m128i x, char c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(c)); };
  const auto block = [&](std::size_t at) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ansi.data() + at));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ansi.data() + at + 1));
    const __m128i cr = eq(x, '\r');
    const __m128i lf = eq(x, '\n');
    const __m128i gap = _mm_or_si128(eq(x, ' '), _mm_or_si128(cr, lf));
    const __m128i nextGap = _mm_or_si128(eq(next, ' '), _mm_or_si128(eq(next, '\r'), eq(next, '\n')));
    // Signed compares: the bytes from 0x80 on are below 0x21.
    const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(' ')), _mm_cmplt_epi8(x, _mm_set1_epi8(0x7F)));
    const __m128i bad = _mm_or_si128(
        _mm_or_si128(_mm_andnot_si128(_mm_or_si128(printable, gap), _mm_set1_epi8(-1)), _mm_xor_si128(cr, eq(next, '\n'))),
        _mm_andnot_si128(cr, _mm_and_si128(gap, nextGap)));
    const __m128i out = _mm_or_si128(_mm_andnot_si128(_mm_or_si128(cr, lf), x),
                                     _mm_or_si128(_mm_and_si128(cr, _mm_set1_epi8(first)), _mm_and_si128(lf, _mm_set1_epi8(second))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), out);
    return _mm_movemask_epi8(bad) == 0;
  };
  for (; i + 17 <= ansi.size(); i += 16)
    if (!block(i)) return nullptr;
  // The last pairs as one more block that ends at the last byte (looked at
  // and written again where it overlaps): only that byte is left.
  if (ansi.size() >= 17 && i < ansi.size() - 1) {
    if (!block(ansi.size() - 17)) return nullptr;
    i = ansi.size() - 1;
  }
#endif
  return PutPlainTail(to, ansi, i, first, second) ? to + ansi.size() : nullptr;
}

bool HasOneLineText(std::string_view ansi) {
  return std::any_of(ansi.begin(), ansi.end(), [](char c) { return !IsGap(c); });
}

namespace {

// AsciiFold of every byte, made once.
struct FoldTable {
  std::string_view fold[256];
  constexpr FoldTable() {
    for (int c = 'a'; c <= 'z'; ++c) fold[c] = std::string_view(&Lower[c - 'a'], 1);
    for (int c = 'A'; c <= 'Z'; ++c) fold[c] = std::string_view(&Lower[c - 'A'], 1);
    for (int c = '0'; c <= '9'; ++c) fold[c] = std::string_view(&Digits[c - '0'], 1);
    for (int c = 0xC0; c <= 0xFF; ++c) fold[c] = UpperFold[c - 0xC0];
    fold[0x8A] = fold[0x9A] = "s";
    fold[0x8E] = fold[0x9E] = "z";
    fold[0x8C] = fold[0x9C] = "oe";
    fold[0x9F] = "y";
  }
  static constexpr char Lower[] = "abcdefghijklmnopqrstuvwxyz";
  static constexpr char Digits[] = "0123456789";
};
constexpr FoldTable Folds;

}  // namespace

std::string_view AsciiFold(char c) { return Folds.fold[static_cast<unsigned char>(c)]; }

void AppendAsciiStem(std::string& out, std::string_view ansi) {
  // Most bytes fold to one letter or none: those without a string append.
  for (const char c : ansi) {
    const std::string_view fold = Folds.fold[static_cast<unsigned char>(c)];
    if (fold.size() == 1) {
      out.push_back(fold[0]);
    } else if (!fold.empty()) {
      out += fold;
    }
  }
}
