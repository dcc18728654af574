#include "cas_texthelp.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Sets before to text[0, k) and after to text[k + 1, end). Either output may
// be the input, or both may be one text (which then ends up as the after
// part), so each part is taken before the other output can overwrite it.
void SplitAt(const ShortText& text, std::size_t k, ShortText& before, ShortText& after) {
  const std::size_t length = text.Length;
  if (&after == &text) {
    if (&before != &after) AssignText(before, text.Chars, k);
    AssignText(after, text.Chars + k + 1, length - k - 1);
  } else {
    AssignText(after, text.Chars + k + 1, length - k - 1);
    if (&before != &after) AssignText(before, text.Chars, k);
  }
}

// Before is the whole text, after is empty (or the whole text as well); as
// above, when before and after are one text it ends up as the after part.
void NoSplit(const ShortText& text, ShortText& before, ShortText& after, bool afterWhole) {
  if (&before != &text) AssignText(before, text.Chars, text.Length);
  if (afterWhole && &after != &text) AssignText(after, text.Chars, text.Length);
  if (!afterWhole) after.Length = 0;
}

}  // namespace

void TrimSet(const CharSet& set, ShortText& text) {
  const TextSpan kept = TrimmedSpan(set, {text.Chars, text.Length});
  if (kept.Chars != text.Chars) std::memmove(text.Chars, kept.Chars, kept.Length);
  text.Length = static_cast<std::uint8_t>(kept.Length);
}

void SplitAtFirstOf(const ShortText& delimiters, const ShortText& text, ShortText& before,
                    ShortText& after) {
  std::size_t split = text.Length;
  for (std::size_t d = 0; d < delimiters.Length; ++d) {
    const void* found = std::memchr(text.Chars, delimiters.Chars[d], text.Length);
    if (found != nullptr) {
      const auto k = static_cast<std::size_t>(static_cast<const char*>(found) - text.Chars);
      if (k < split) split = k;
    }
  }
  if (split < text.Length)
    SplitAt(text, split, before, after);
  else
    NoSplit(text, before, after, true);
}

void SplitAtLast(char c, const ShortText& text, ShortText& before, ShortText& after) {
  for (std::size_t k = text.Length; k > 0; --k) {
    if (text.Chars[k - 1] == c) {
      SplitAt(text, k - 1, before, after);
      return;
    }
  }
  NoSplit(text, before, after, false);
}

void SplitAtSetMember(const CharSet& set, const ShortText& text, ShortText& before,
                      ShortText& after) {
  for (std::size_t k = 0; k + 1 < text.Length; ++k) {
    if (InSet(set, static_cast<unsigned char>(text.Chars[k]))) {
      SplitAt(text, k, before, after);
      return;
    }
  }
  NoSplit(text, before, after, false);
}

void DropTagColumns(ShortText& text) {
  if (text.Length <= 5) {
    text.Length = 0;
    return;
  }
  std::memmove(text.Chars, text.Chars + 5, text.Length - 5u);
  text.Length = static_cast<std::uint8_t>(text.Length - 5);
}

ShortText MakeShortText(const char* text) {
  ShortText result;
  AssignText(result, text, std::strlen(text));
  return result;
}

void AssignText(ShortText& text, const char* chars, std::size_t count) {
  if (count > sizeof text.Chars) count = sizeof text.Chars;
  std::memmove(text.Chars, chars, count);
  text.Length = static_cast<std::uint8_t>(count);
}

bool Contains(const ShortText& text, const char* word) {
  const std::size_t n = std::strlen(word);
  if (n == 0) return true;
  for (std::size_t i = 0; i + n <= text.Length; ++i)
    if (text.Chars[i] == word[0] && std::memcmp(text.Chars + i, word, n) == 0) return true;
  return false;
}

bool Contains(TextSpan text, const SearchWord& word) {
  const std::size_t n = word.Length;
  if (n == 0) return true;
  if (text.Length < n) return false;
  // Each place where the key character stands is compared in full.
  const char* from = text.Chars + word.Key;
  std::size_t places = text.Length - n + 1;
  while (const void* found = std::memchr(from, word.Chars[word.Key], places)) {
    const char* place = static_cast<const char*>(found) - word.Key;
    if (std::memcmp(place, word.Chars, n) == 0) return true;
    places -= static_cast<std::size_t>(static_cast<const char*>(found) + 1 - from);
    from = static_cast<const char*>(found) + 1;
  }
  return false;
}

#if defined(__SSE2__)
namespace {

// Whether the word stands at one of the places of its key, bit k of keys
// marking place at + k; out of the scan's loop, as keys are rare. Where
// sixteen characters from the word's start lie in the line, they are
// compared with the word's sixteen by one block (a call to memcmp costs
// more than the rest of the test).
[[gnu::noinline]] bool WordAtAKey(TextSpan line, const SearchWord& word, std::size_t at, unsigned keys) {
  const unsigned whole = (1u << word.Length) - 1;  // the word's characters among the sixteen
  const __m128i wanted = _mm_loadu_si128(reinterpret_cast<const __m128i*>(word.Chars));
  for (; keys != 0; keys &= keys - 1) {
    const std::size_t place = at + static_cast<std::size_t>(std::countr_zero(keys));
    if (place < word.Key) continue;
    const std::size_t from = place - word.Key;
    if (from + sizeof word.Chars <= line.Length) {
      const __m128i there = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.Chars + from));
      if ((static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(there, wanted))) & whole) == whole) return true;
    } else if (from + word.Length <= line.Length && std::memcmp(line.Chars + from, word.Chars, word.Length) == 0) {
      return true;
    }
  }
  return false;
}

// Sixteen characters at a time, the last few by one more block that ends at
// the line's end (it overlaps characters seen before, which is harmless):
// the places of the word's key are compared in full, and the NULs noted.
LineFacts ScanLineWide(TextSpan line, const SearchWord& word) {
  const std::size_t last = line.Length - 16u;  // the line holds at least 16
  const __m128i key = _mm_set1_epi8(word.Chars[word.Key]);
  unsigned nuls = 0;
  bool holdsWord = false;
  const auto scan = [&](std::size_t at) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.Chars + at));
    nuls |= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_setzero_si128())));
    const auto keys = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, key)));
    if (keys != 0 && !holdsWord) holdsWord = WordAtAKey(line, word, at, keys);
  };
  for (std::size_t at = 0; at < last; at += 16) scan(at);
  scan(last);
  return {holdsWord, nuls != 0};
}

}  // namespace
#endif

namespace {

// Whether a word of eight holds a zero byte: (x - 0x01..) & ~x & 0x80.. is
// not zero exactly then.
bool HasZeroByte(std::uint64_t word) {
  constexpr std::uint64_t Ones = 0x0101010101010101u;
  constexpr std::uint64_t Highs = 0x8080808080808080u;
  return ((word - Ones) & ~word & Highs) != 0;
}

// ScanLine for a line of 8 to 15 characters (the PY line, whose tag holds
// the mark's key, is one): its NULs by two overlapping words of eight, and
// the word at each place where its key can stand, tried one by one (there
// are fewer than eight), with no call to look for either.
LineFacts ScanShortLine(TextSpan line, const SearchWord& word) {
  std::uint64_t head, tail;
  std::memcpy(&head, line.Chars, sizeof head);
  std::memcpy(&tail, line.Chars + line.Length - sizeof tail, sizeof tail);
  const char key = word.Chars[word.Key];
  bool holdsWord = false;
  for (std::size_t place = word.Key; !holdsWord && place - word.Key + word.Length <= line.Length; ++place)
    holdsWord = line.Chars[place] == key && std::memcmp(line.Chars + place - word.Key, word.Chars, word.Length) == 0;
  return {holdsWord, HasZeroByte(head) || HasZeroByte(tail)};
}

}  // namespace

LineFacts ScanLine(TextSpan line, const SearchWord& word) {
#if defined(__SSE2__)
  if (line.Length >= 16 && word.Length > 0) return ScanLineWide(line, word);
#endif
  if (line.Length >= 8 && line.Length < 16 && word.Length > 0) return ScanShortLine(line, word);
  return {Contains(line, word), std::memchr(line.Chars, '\0', line.Length) != nullptr};
}

bool Equals(const ShortText& text, const char* word) {
  const std::size_t n = std::strlen(word);
  return n == text.Length && std::memcmp(text.Chars, word, n) == 0;
}
