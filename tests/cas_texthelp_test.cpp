// The CAS filter's text helpers and its upper-case table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cas_casemap.h"
#include "cas_texthelp.h"

namespace {

ShortText T(const std::string& s) {
  ShortText t;
  AssignText(t, s.data(), s.size());
  return t;
}

std::string S(const ShortText& t) { return std::string(t.Chars, t.Length); }

TEST(CasCharSets, HoldTheirMembersOnly) {
  for (int c = 0; c < 256; ++c) {
    const bool white = c == 9 || c == 10 || c == 11 || c == 12 || c == 13 || c == 32;
    EXPECT_EQ(InSet(WhitespaceSet, static_cast<unsigned char>(c)), white) << c;
    EXPECT_EQ(InSet(KeywordSeparatorSet, static_cast<unsigned char>(c)), white || c == ',' || c == ';') << c;
    const bool number = c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 'E' || c == 'e';
    EXPECT_EQ(InSet(NonNumberSet, static_cast<unsigned char>(c)), !number) << c;
  }
}

// The whitespace trim by comparisons trims what the set does, for every
// character at either end and inside.
TEST(CasTrimSet, TheWhitespaceTrimIsTheSetsTrim) {
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(IsWhitespace(static_cast<char>(c)), InSet(WhitespaceSet, static_cast<unsigned char>(c))) << c;
    const char x = static_cast<char>(c);
    for (const std::string& text : {std::string{x, 'a', ' ', x, 'b', x}, std::string{' ', x, x, '\t'}, std::string(3, x)}) {
      const TextSpan bySet = TrimmedSpan(WhitespaceSet, {text.data(), text.size()});
      const TextSpan byComparison = TrimmedWhitespace({text.data(), text.size()});
      EXPECT_EQ(byComparison.Chars, bySet.Chars) << c;
      EXPECT_EQ(byComparison.Length, bySet.Length) << c;
    }
  }
}

TEST(CasTrimSet, RemovesMembersAtBothEndsOnly) {
  ShortText t = T("\t  two  words \r\n");
  TrimSet(WhitespaceSet, t);
  EXPECT_EQ(S(t), "two  words");
  t = T(" \t \t ");
  TrimSet(WhitespaceSet, t);
  EXPECT_EQ(S(t), "");
  t = T(";, key,word ;");
  TrimSet(KeywordSeparatorSet, t);
  EXPECT_EQ(S(t), "key,word");
}

TEST(CasSplitAtFirstOf, SplitsAtTheEarliestDelimiter) {
  struct Case {
    std::string delimiters, text, before, after;
  };
  const Case cases[] = {
      {";", "Smith, J.; Jones", "Smith, J.", " Jones"},
      {";", "no delimiter", "no delimiter", "no delimiter"},
      {"()", "a)b(c", "a", "b(c"},
      {"()", "a(b)c", "a", "b)c"},
      {";", "name;", "name", ""},
      {";", "", "", ""},
  };
  for (const Case& c : cases) {
    ShortText before, after;
    SplitAtFirstOf(T(c.delimiters), T(c.text), before, after);
    EXPECT_EQ(S(before), c.before) << c.text;
    EXPECT_EQ(S(after), c.after) << c.text;
  }
}

TEST(CasSplitAtLast, SplitsAtTheLastOccurrence) {
  ShortText before, after;
  SplitAtLast(',', T("a, b, c, d"), before, after);
  EXPECT_EQ(S(before), "a, b, c");
  EXPECT_EQ(S(after), " d");
  SplitAtLast(',', T("no comma"), before, after);
  EXPECT_EQ(S(before), "no comma");
  EXPECT_EQ(S(after), "");
  SplitAtLast(',', T(""), before, after);
  EXPECT_EQ(S(before), "");
  EXPECT_EQ(S(after), "");
}

TEST(CasSplitAtSetMember, IgnoresAMemberInTheLastPosition) {
  ShortText before, after;
  SplitAtSetMember(KeywordSeparatorSet, T("heavy,metal zeolite"), before, after);
  EXPECT_EQ(S(before), "heavy");
  EXPECT_EQ(S(after), "metal zeolite");
  SplitAtSetMember(KeywordSeparatorSet, T("word;"), before, after);
  EXPECT_EQ(S(before), "word;");
  EXPECT_EQ(S(after), "");
}

TEST(CasSplits, AnOutputMayBeTheInput) {
  ShortText line = T("first;second;third");
  ShortText piece;
  SplitAtFirstOf(T(";"), line, piece, line);
  EXPECT_EQ(S(piece), "first");
  EXPECT_EQ(S(line), "second;third");
  SplitAtLast(';', line, line, piece);
  EXPECT_EQ(S(line), "second");
  EXPECT_EQ(S(piece), "third");
  line = T("a b c");
  SplitAtSetMember(WhitespaceSet, line, piece, line);
  EXPECT_EQ(S(piece), "a");
  EXPECT_EQ(S(line), "b c");
}

TEST(CasDropTagColumns, DeletesTheFirstFiveCharacters) {
  ShortText t = T("TI   Title");
  DropTagColumns(t);
  EXPECT_EQ(S(t), "Title");
  for (const char* shortLine : {"", "TI ", "TI   "}) {
    t = T(shortLine);
    DropTagColumns(t);
    EXPECT_EQ(S(t), "") << shortLine;
  }
}

// The search finds the word exactly where a plain search does, whichever
// character is its key: in texts made of the word's own letters, where the
// key stands at many places, at every position of a full-length text and of
// texts of every short length, and near the text's end.
TEST(CasContains, TheSearchWordIsFoundWhereverAPlainSearchFindsIt) {
  std::vector<std::string> texts = {"COPYRIGHT", "L1   ANSWER 1 OF 2  CAPLUS  COPYRIGHT 1998 ACS", "COPYRIGH",
                                    "OPYRIGHT", "COPYRIGHCOPYRIGHT", "TCOPYRIGHTT", "COPYRIGhT", "copyright",
                                    "", "COPY RIGHT", "HTHTHTHTHTCOPYRIGHT", std::string(300, 'T'), "YYYYYYYYYYY"};
  std::string filler;
  while (filler.size() < 255) filler += "RIGHTCOPYHTCOPIGHT";
  for (std::size_t at = 0; at + 9 <= 255; ++at) texts.push_back(filler.substr(0, at) + "COPYRIGHT" + filler);
  texts.push_back(std::string(247, 'x') + "COPYRIGHT");  // cut to 255: only "COPYRIGH" is left
  for (std::size_t length = 9; length <= 40; ++length)
    for (std::size_t at = 0; at + 9 <= length; ++at)
      texts.push_back(filler.substr(0, at) + "COPYRIGHT" + filler.substr(0, length - at - 9));
  for (const SearchWord& mark : {MakeSearchWord("COPYRIGHT"), MakeSearchWord("COPYRIGHT", 0),
                                 MakeSearchWord("COPYRIGHT", 3), MakeSearchWord("COPYRIGHT", 8)}) {
    for (const std::string& text : texts) {
      const bool expected = text.substr(0, 255).find("COPYRIGHT") != std::string::npos;
      EXPECT_EQ(Contains(T(text), mark), expected) << text << ", key " << int{mark.Key};
      EXPECT_EQ(Contains(T(text), "COPYRIGHT"), expected) << text;
    }
  }
  EXPECT_TRUE(Contains(T("anything"), MakeSearchWord("")));
}

// The one-pass scan answers what Contains and a search for a NUL answer,
// with the word and a NUL at every place of lines of every length around
// its sixteen-character blocks and of a full-length line.
TEST(CasScanLine, FindsTheWordAndANulWhereverThePlainSearchesDo) {
  constexpr SearchWord mark = MakeSearchWord("COPYRIGHT", 3);
  std::string filler;
  while (filler.size() < 255) filler += "RIGHTCOPYHTCOPIGHTYY";
  std::vector<std::string> lines;
  for (std::size_t length : {0, 1, 8, 9, 15, 16, 17, 24, 25, 31, 32, 33, 40, 47, 48, 49, 60, 254, 255}) {
    const std::string plain = filler.substr(0, length);
    lines.push_back(plain);
    for (std::size_t at = 0; at + 9 <= length; ++at) lines.push_back(plain.substr(0, at) + "COPYRIGHT" + plain.substr(at + 9));
    for (std::size_t at = 0; at < length; ++at) {
      std::string withNul = plain;
      withNul[at] = '\0';
      lines.push_back(withNul);
    }
  }
  for (const std::string& line : lines) {
    const LineFacts facts = ScanLine(T(line), mark);
    EXPECT_EQ(facts.HoldsWord, line.find("COPYRIGHT") != std::string::npos) << line;
    EXPECT_EQ(facts.HoldsNul, line.find('\0') != std::string::npos) << line.size();
  }
}

// The word is compared whole wherever its key stands, by the block that
// starts at the word or by the short line's own test: the word with any
// one of its characters changed (or with the line ending inside it) is not
// found, in short lines, in lines where the block fits and where it would
// run past the line's end, and a key in the tag columns is no word.
TEST(CasScanLine, AWordWithOneCharacterChangedIsNotFound) {
  constexpr SearchWord mark = MakeSearchWord("COPYRIGHT", 3);
  std::vector<std::string> lines = {"PY   1992", "PY   1992     ", std::string("PY   19\0" "2", 9), "YYYYYYYYY",
                                    "YYYYYYYYYYYYYYY", "COPYRIGH", "xCOPYRIGHxxxxxx", "COPYRIGHT"};
  for (const std::size_t length : {9u, 12u, 15u, 16u, 24u, 25u, 40u}) {
    for (std::size_t at = 0; at + 9 <= length; ++at) {
      for (std::size_t changed = 0; changed < 9; ++changed) {
        std::string line = std::string(at, 'x') + "COPYRIGHT" + std::string(length - at - 9, 'x');
        line[at + changed] = static_cast<char>(line[at + changed] ^ 0x20);  // to lower case
        lines.push_back(line);
      }
    }
  }
  for (const std::string& line : lines) {
    const LineFacts facts = ScanLine(T(line), mark);
    EXPECT_EQ(facts.HoldsWord, line.find("COPYRIGHT") != std::string::npos) << line;
    EXPECT_EQ(facts.HoldsNul, line.find('\0') != std::string::npos) << line;
  }
}

TEST(CasUpcase, MapsThroughTheTable) {
  const std::pair<unsigned, unsigned> mapped[] = {{0x61, 0x41}, {0x7A, 0x5A}, {0xE0, 0xC0}, {0xE9, 0xC9},
                                                  {0xFD, 0xDD}, {0xF7, 0xF7}, {0xFE, 0xFE}, {0xFF, 0xFF},
                                                  {0xDF, 0xDF}, {0x7B, 0x7B}, {0x41, 0x41}, {0x00, 0x00}};
  for (const auto& [from, to] : mapped) {
    EXPECT_EQ(static_cast<unsigned char>(UpcaseChar(static_cast<char>(from))), to) << std::hex << from;
    EXPECT_EQ(CaseTable[from], to);
  }
  ShortText t = T(std::string("abc\0d\xe9", 6));
  UpcaseText(t);
  EXPECT_EQ(S(t), std::string("ABC\0D\xc9", 6));
  char c[] = "ab\0cd";
  UpcaseCText(c);
  EXPECT_EQ(std::string(c, 5), std::string("AB\0cd", 5));
}

}  // namespace
