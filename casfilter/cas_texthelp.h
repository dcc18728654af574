// Small routines over length-limited texts: trimming by a set of characters,
// cutting a text in two at a delimiter, and removing the tag columns of an
// input line (or finding its text in place). In the split routines an output
// may be the input itself.
#pragma once
#include <cstddef>
#include <cstdint>

#include "textread.h"

// A set of 8-bit characters: character c is a member when bit c % 8 of byte
// c / 8 is 1.
struct CharSet {
  std::uint8_t Bits[32];
};

constexpr bool InSet(const CharSet& set, unsigned char c) { return (set.Bits[c / 8] >> (c % 8)) & 1; }

constexpr CharSet MakeSet(const char* members) {
  CharSet set{};
  for (const char* p = members; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    set.Bits[c / 8] = static_cast<std::uint8_t>(set.Bits[c / 8] | (1u << (c % 8)));
  }
  return set;
}

constexpr CharSet Complement(CharSet set) {
  for (auto& byte : set.Bits) byte = static_cast<std::uint8_t>(~byte);
  return set;
}

inline constexpr CharSet WhitespaceSet = MakeSet("\t\n\v\f\r ");
inline constexpr CharSet KeywordSeparatorSet = MakeSet("\t\n\v\f\r ,;");
inline constexpr CharSet NonNumberSet = Complement(MakeSet("-.0123456789Ee"));

// Characters in place in another text: a part of a line, looked at without
// moving it.
struct TextSpan {
  const char* Chars;
  std::size_t Length;
};

inline TextSpan SpanOf(const ShortText& text) { return {text.Chars, text.Length}; }

// The text from its sixth character, past the tag columns; a shorter text
// has none.
inline TextSpan AfterTagColumns(TextSpan text) {
  return text.Length > 5 ? TextSpan{text.Chars + 5, text.Length - 5u} : TextSpan{text.Chars, 0};
}
inline TextSpan AfterTagColumns(const ShortText& text) { return AfterTagColumns(SpanOf(text)); }

// The span without its leading and then its trailing members of the set.
inline TextSpan TrimmedSpan(const CharSet& set, TextSpan text) {
  while (text.Length > 0 && InSet(set, static_cast<unsigned char>(text.Chars[0]))) {
    ++text.Chars;
    --text.Length;
  }
  while (text.Length > 0 && InSet(set, static_cast<unsigned char>(text.Chars[text.Length - 1]))) --text.Length;
  return text;
}

// A member of WhitespaceSet ("\t\n\v\f\r" and the blank), told by two
// comparisons rather than a load of the set's byte.
constexpr bool IsWhitespace(char c) {
  return c == ' ' || static_cast<unsigned char>(c - '\t') <= static_cast<unsigned char>('\r' - '\t');
}

// TrimmedSpan(WhitespaceSet, text), the trim of every field line's text.
inline TextSpan TrimmedWhitespace(TextSpan text) {
  while (text.Length > 0 && IsWhitespace(text.Chars[0])) {
    ++text.Chars;
    --text.Length;
  }
  while (text.Length > 0 && IsWhitespace(text.Chars[text.Length - 1])) --text.Length;
  return text;
}

// Removes leading and then trailing members of the set.
void TrimSet(const CharSet& set, ShortText& text);
// Splits at the earliest occurrence of any delimiter character, dropping it;
// with none, both parts are the whole text.
void SplitAtFirstOf(const ShortText& delimiters, const ShortText& text, ShortText& before,
                    ShortText& after);
// Splits at the last occurrence of c; with none, before is the whole text
// and after is empty.
void SplitAtLast(char c, const ShortText& text, ShortText& before, ShortText& after);
// Splits at the first member of the set that is not the last character; with
// none, before is the whole text and after is empty.
void SplitAtSetMember(const CharSet& set, const ShortText& text, ShortText& before,
                      ShortText& after);
// Deletes the first five characters; a shorter text becomes empty.
void DropTagColumns(ShortText& text);

// Length-limited texts from and to plain C texts, and a substring test.
ShortText MakeShortText(const char* text);
void AssignText(ShortText& text, const char* chars, std::size_t count);
bool Contains(const ShortText& text, const char* word);
bool Equals(const ShortText& text, const char* word);

// A word looked for in every line, by the one of its characters that texts
// hold least often (its key): memchr finds each place of the key, and only
// there is the word compared in full.
struct SearchWord {
  char Chars[16];
  std::uint8_t Length;
  std::uint8_t Key;  // index of the key character
};

// The key is the last character unless given.
constexpr SearchWord MakeSearchWord(const char* word, std::uint8_t key = 0xFF) {
  SearchWord result{};
  while (word[result.Length] != '\0' && result.Length < sizeof result.Chars) {
    result.Chars[result.Length] = word[result.Length];
    ++result.Length;
  }
  result.Key = key < result.Length ? key : (result.Length > 0 ? static_cast<std::uint8_t>(result.Length - 1) : 0);
  return result;
}

bool Contains(TextSpan text, const SearchWord& word);
inline bool Contains(const ShortText& text, const SearchWord& word) { return Contains(SpanOf(text), word); }

// What the scanner asks of a line, found in one pass over it where the
// target has SSE2: whether it holds the word, and whether it holds a NUL.
struct LineFacts {
  bool HoldsWord;
  bool HoldsNul;
};
LineFacts ScanLine(TextSpan line, const SearchWord& word);
inline LineFacts ScanLine(const ShortText& line, const SearchWord& word) { return ScanLine(SpanOf(line), word); }
