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

// The number of bytes at p that OneLine copies as they are: printable ASCII
// (0x20 to 0x7E) with no blank after a gap (lastGap: the byte before p was
// one). Each looks at one block of bytes, all of them before end.

// Eight bytes, all of them or none. Each byte is below 0x80 once the first
// test has passed, so the sums below carry into no other byte.
std::size_t PlainEight(const char* p, bool lastGap) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t high = 0x8080808080808080u;
  std::uint64_t block;
  std::memcpy(&block, p, 8);
  if ((block & high) != 0) return 0;
  if (((block + 0x60 * ones) & high) != high) return 0;  // a byte below 0x20
  if (((block + ones) & high) != 0) return 0;            // 0x7F
  const std::uint64_t blank = ~((block ^ (0x20 * ones)) + 0x7F * ones) & high;
  if ((blank & (blank << 8)) != 0 || (lastGap && *p == ' ')) return 0;
  return 8;
}

#if defined(__SSE2__)
// Sixteen bytes up to the first that is not plain; with fewer than sixteen
// left, eight.
std::size_t PlainRun(const char* p, const char* end, bool lastGap) {
  if (end - p < 16) return end - p >= 8 ? PlainEight(p, lastGap) : 0;
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // Signed compare: the bytes from 0x80 on are below 0x20 too.
  const __m128i control = _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)),
                                       _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F)));
  const __m128i blank = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '));
  const __m128i blankAfterBlank = _mm_and_si128(blank, _mm_slli_si128(blank, 1));
  auto stops = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, blankAfterBlank)));
  if (lastGap && *p == ' ') stops |= 1;
  return stops == 0 ? 16 : static_cast<std::size_t>(std::countr_zero(stops));
}
#else
std::size_t PlainRun(const char* p, const char* end, bool lastGap) {
  return end - p >= 8 ? PlainEight(p, lastGap) : 0;
}
#endif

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

// The conversion written through a pointer. With Grow, *out is the string
// written into, from its size on, and gets more room as a byte beyond ASCII
// needs it: room for the text's own size is room for the ASCII, which never
// grows, and for every whole block copied, as it is still to read; a byte
// beyond ASCII writes three bytes and gives up to two more than it takes,
// so the first one short of that makes room for three bytes per byte left.
// Without Grow (out null), to has room for a byte per byte of the text and two more
// per byte from 0x80 on, which stays so as the text is read.
template <bool Grow>
char* OneLineUtf8(char* to, std::string* out, std::string_view ansi) {
  char* begin = to;
  char* limit = Grow ? out->data() + out->size() : nullptr;
  const char* p = ansi.data();
  const char* const end = p + ansi.size();
  bool lastGap = true;
  while (p < end) {
    const std::size_t run = PlainRun(p, end, lastGap);
    if (run > 0) {
      // The whole block in one move: room enough, as it is still to read.
      if (end - p >= 16) {
        std::memcpy(to, p, 16);
      } else {
        std::memcpy(to, p, 8);
      }
      to += run;
      p += run;
      lastGap = p[-1] == ' ';
      continue;
    }
    // The byte that ended the run, or one of the last few.
    const auto c = static_cast<unsigned char>(*p++);
    if (c >= 0x80) {
      const auto left = static_cast<std::size_t>(end - p);  // after this byte
      if (Grow && static_cast<std::size_t>(limit - to) < left + 3) {
        const auto at = static_cast<std::size_t>(to - out->data());
        const auto from = static_cast<std::size_t>(begin - out->data());
        out->resize(out->size() + 2 * (left + 1));
        to = out->data() + at;
        begin = out->data() + from;
        limit = out->data() + out->size();
      }
      // No byte of a character beyond ASCII is a gap.
      std::memcpy(to, AnsiUtf8Bytes.text[c - 0x80], 3);
      to += AnsiUtf8Bytes.length[c - 0x80];
      lastGap = false;
      continue;
    }
    const bool gap = IsGap(static_cast<char>(c));
    *to = gap ? ' ' : static_cast<char>(c);
    to += !(gap && lastGap);
    lastGap = gap;
  }
  if (to != begin && to[-1] == ' ') --to;
  return to;
}

}  // namespace

char* PutOneLineUtf8(char* to, std::string_view ansi) {
  return OneLineUtf8<false>(to, nullptr, ansi);
}

void AppendOneLineUtf8(std::string& out, std::string_view ansi) {
  // The room starts exact, so a short item stays within the string's own
  // buffer, and is cut to size at the end.
  const std::size_t start = out.size();
  out.resize(start + ansi.size());
  char* const to = OneLineUtf8<true>(out.data() + start, &out, ansi);
  out.resize(static_cast<std::size_t>(to - out.data()));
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
  for (const char c : ansi) out += AsciiFold(c);
}
