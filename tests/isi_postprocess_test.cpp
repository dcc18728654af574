// Normalising the fields of a BIDS (ISI) record.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/isi_harness.h"

namespace {

using Opt = std::optional<std::string>;

// Feeds small records through ImportOne and compares the finished slots, covering letter case, the
// splitting of authors and keywords, the added keywords and the cut at the capacity. Record wraps
// the given field lines in a start line, a line the reader skips and a closing empty line, and
// passes the option bits along. Some tests check fixed examples; others build the input and its
// expected result side by side, for instance by moving one special character through texts of
// several lengths.
class IsiPostProcessTest : public IsiTest {
 protected:
  static IsiResult Record(std::initializer_list<std::string> fields, std::uint16_t options) {
    std::string input = "Record 1\r\n-\r\n";
    for (const std::string& field : fields) input += field + "\r\n";
    return ImportOne(input + "\r\n", options);
  }
};

TEST_F(IsiPostProcessTest, TheWorkedRecordWithAllOptionsAndWithNone) {
  const auto fields = {std::string("AU  SMITH, JA;JONES, B"), std::string("DT  ARTICLE"),
                       std::string("KP  ALPHA, BETA")};
  const IsiResult all = Record(fields, 7);
  EXPECT_EQ(all[Authors], Opt("Smith, JA\r\nJones, B"));
  // The DT text is kept in the Editors slot, and with all options on it is also copied into the
  // keywords, after unread and before the record's own.
  EXPECT_EQ(all[Editors], Opt("Article"));
  EXPECT_EQ(all[Keywords], Opt("unread\r\nArticle\r\nAlpha\r\nBeta"));

  const IsiResult none = Record(fields, 0);
  EXPECT_EQ(none[Authors], Opt("SMITH, JA\r\nJONES, B"));
  EXPECT_EQ(none[Editors], Opt("ARTICLE"));
  EXPECT_EQ(none[Keywords], Opt("ALPHA\r\nBETA"));
}

TEST_F(IsiPostProcessTest, Fields) {
  struct Case {
    const char* name;
    std::string field;
    std::uint16_t options;
    int slot;
    Opt expected;
  };
  // Initials are put in capitals from the second character after a comma up to the next space. In
  // "smith,;jones x" the semicolon stands where the space is expected, so the capitals begin at
  // the j of jones and the x after the space stays small. The surname literal is split after \xCD
  // because the hexadecimal escape would otherwise swallow the A that follows.
  const std::vector<Case> cases = {
      {"lower case with a capital first letter", "TI  EFFECTS OF X ON Y", OptLowerCase, Title,
       "Effects of x on y"},
      {"year unchanged", "PY  1993", OptLowerCase, Year, "1993"},
      {"pages unchanged", "PG  123-145", OptLowerCase, Pages, "123-145"},
      {"accented capital inside is lower-cased", "TI  CAF\xC9 AU LAIT", OptLowerCase, Title, "Caf\xE9 au lait"},
      {"every capital 0xC0-0xDE but the multiplication sign", "TI  X\xC0\xC6\xD6\xD7\xD8\xDE\xDF", OptLowerCase,
       Title, "X\xE0\xE6\xF6\xD7\xF8\xFE\xDF"},
      {"capitals whose small letter is not 0x20 above stay", "TI  X\x8A\x8C\x8E\x9F", OptLowerCase, Title,
       "X\x8A\x8C\x8E\x9F"},
      {"accented capital first stays a capital", "TI  \xC9T\xC9", OptLowerCase, Title, "\xC9t\xE9"},
      {"accented surnames", "AU  M\xDCLLER, HJ;GARC\xCD" "A-L\xD3PEZ, F;S\xD8RENSEN, \xC5", OptLowerCase, Authors,
       "M\xFCller, HJ\r\nGarc\xED" "a-l\xF3pez, F\r\nS\xF8rensen, \xC5"},
      {"accented small letter first becomes capital", "TI  \xE9t\xE9", OptLowerCase, Title, "\xC9t\xE9"},
      {"y with diaeresis has no capital here", "TI  \xFFx", OptLowerCase, Title, "\xFFx"},
      {"micro sign stays", "TI  \xB5m", OptLowerCase, Title, "\xB5m"},
      {"keywords split, later ones capitalised", "KP  alpha, beta", 0, Keywords, "alpha\r\nBeta"},
      {"comma without space does not split", "KP  a,b, c", 0, Keywords, "a,b\r\nC"},
      {"keywords ending in comma space", "KP  alpha, ", 0, Keywords, "alpha\r\n"},
      {"space after semicolon is kept", "AU  Smith, J; Jones, B", 0, Authors, "Smith, J\r\n Jones, B"},
      {"same under lower case", "AU  Smith, J; Jones, B", OptLowerCase, Authors,
       "Smith, J\r\n jones, B"},
      {"no commas: only the line break", "AU  SMITH J;JONES B", 0, Authors, "SMITH J\r\nJONES B"},
      {"author text ending with a comma", "AU  smith,", 0, Authors, "Smith,"},
      {"comma before semicolon capitalises the next surname", "AU  smith,;jones x", 0, Authors,
       "Smith,\r\nJONES x"},
      {"authors ending with a semicolon", "AU  a, b;", 0, Authors, "A, B\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Record({c.field}, c.options)[c.slot], c.expected) << c.name;
}

// Long texts are cased and searched sixteen characters at a time: each rule
// must hold at every position of a block, of the last (overlapping) block
// and of a text too short for one.
TEST_F(IsiPostProcessTest, EveryPositionOfATextIsCasedAlike) {
  struct Case {
    char byte;
    char lowered;  // under OptLowerCase; without it only the join mark changes
  };
  // The bytes sit on the edges of the ranges: @ and [ enclose A to Z, 0xBF and 0xDF enclose 0xC0
  // to 0xDE, and 0xD7 is the exception inside it. Byte 0x01 is the join mark, which becomes a
  // space with or without the option.
  const std::vector<Case> cases = {{'A', 'a'},           {'Z', 'z'},           {'@', '@'},
                                   {'[', '['},           {'\xC0', '\xE0'},     {'\xDE', '\xFE'},
                                   {'\xD7', '\xD7'},     {'\xDF', '\xDF'},     {'\xBF', '\xBF'},
                                   {'a', 'a'},           {'\x01', ' '}};
  // The lengths lie around one and two blocks of sixteen; 47 is one short of three, so its last
  // block overlaps the one before by a single character.
  for (std::size_t length : {15u, 16u, 17u, 31u, 32u, 33u, 47u}) {
    for (std::size_t at = 1; at < length; ++at) {
      for (const Case& c : cases) {
        std::string title(length, 'x');
        title[at] = c.byte;
        std::string lowered = title;
        lowered[0] = 'X';
        lowered[at] = c.lowered;
        std::string joined = title;
        if (c.byte == '\x01') joined[at] = ' ';
        const std::string where = std::to_string(length) + "/" + std::to_string(at) + "/" + c.byte;
        EXPECT_EQ(Record({"TI  " + title}, OptLowerCase)[Title], Opt(lowered)) << where;
        EXPECT_EQ(Record({"TI  " + title}, 0)[Title], Opt(joined)) << where;
      }
    }
  }
}

// Every byte a line can hold is cased sixteen at a time as it is alone.
TEST_F(IsiPostProcessTest, EveryByteIsCasedInABlockAsItIsAlone) {
  for (const std::uint16_t options : {std::uint16_t{0}, OptLowerCase}) {
    for (int code = 1; code < 256; ++code) {
      const char byte = static_cast<char>(code);
      if (byte == '\r' || byte == '\x1A') continue;  // they end the line or the input
      const Opt alone = Record({std::string("TI  x") + byte}, options)[Title];
      // The block's expected text repeats the second character found here, so the short title must
      // come back with exactly two.
      ASSERT_TRUE(alone.has_value() && alone->size() == 2) << code;
      const Opt block = Record({"TI  x" + std::string(40, byte)}, options)[Title];
      EXPECT_EQ(block, Opt(alone->substr(0, 1) + std::string(40, (*alone)[1]))) << code << " " << options;
    }
  }
}

TEST_F(IsiPostProcessTest, EveryPositionOfALongListIsSplitAlike) {
  for (std::size_t length : {15u, 16u, 17u, 31u, 32u, 33u, 47u}) {
    for (std::size_t at = 1; at + 2 < length; ++at) {
      const std::string where = std::to_string(length) + "/" + std::to_string(at);
      std::string keywords(length, 'k');
      keywords.replace(at, 2, ", ");
      std::string split = keywords;
      // The comma and space turn into the line break, and the letter behind them becomes a
      // capital: with at = 1, "k, kk" gives "k\r\nKk". The loop bound keeps that letter inside the
      // text.
      split.replace(at, 3, "\r\nK");
      EXPECT_EQ(Record({"KP  " + keywords}, 0)[Keywords], Opt(split)) << where;

      std::string authors(length, 'a');
      authors[at] = ';';
      authors[at + 1] = ',';  // the second author's comma: one character on, its initials
      // The semicolon becomes two characters, so the comma moves to at + 2, the character after it
      // stays as it is, and capitals start at at + 4. With at = 3, "aaa;,aaa" gives "Aaa\r\n,aAA".
      std::string rebuilt = "A" + authors.substr(1, at - 1) + "\r\n," + authors.substr(at + 2);
      for (std::size_t i = at + 4; i < rebuilt.size(); ++i) rebuilt[i] = 'A';
      EXPECT_EQ(Record({"AU  " + authors}, 0)[Authors], Opt(rebuilt)) << where;
    }
  }
  std::string authors;
  // Each author takes ten characters, so the semicolons fall at 9, 19, 29 and so on, each at a
  // different place within a block of sixteen.
  for (int i = 0; i < 6; ++i) authors += "smith, ja;";
  std::string rebuilt;
  for (int i = 0; i < 6; ++i) rebuilt += "Smith, JA\r\n";
  EXPECT_EQ(Record({"AU  " + authors}, 0)[Authors], Opt(rebuilt));
}

// Authors of every length from none to past sixteen, one after another, and
// so many of them that the rebuilt text runs into the capacity: each author
// is copied whole and in its place, up to the last character kept.
TEST_F(IsiPostProcessTest, AuthorsOfEveryShortLengthAreCopiedWhole) {
  for (const std::size_t textLength : {40u, 120u, 8150u}) {
    std::string authors;
    std::string rebuilt;
    for (std::size_t i = 0; authors.size() < textLength; ++i) {
      // Lengths run from 0 to 18 and the letter changes with each author, so a text copied short
      // or to the wrong place shows up. Capital letters keep the casing rules from altering the
      // expected text.
      const std::string author(i % 19, static_cast<char>('A' + i % 26));
      authors += author + ";";
      rebuilt += author + "\r\n";
    }
    authors += "LAST";
    rebuilt += "LAST";
    rebuilt.resize(std::min(rebuilt.size(), NulLineCapacity));
    EXPECT_EQ(Record({"AU  " + authors}, 0)[Authors], Opt(rebuilt)) << textLength;
  }
}

TEST_F(IsiPostProcessTest, ExtraKeywords) {
  EXPECT_EQ(Record({"DT  Review"}, OptUnread | OptDocTypeAsKeyword)[Keywords], Opt("unread\r\nReview"));
  EXPECT_EQ(Record({"TI  T"}, OptUnread | OptDocTypeAsKeyword)[Keywords], Opt("unread"));
  EXPECT_EQ(Record({"TI  T"}, OptDocTypeAsKeyword)[Keywords], std::nullopt);
  EXPECT_EQ(Record({"DT  Review", "KP  a"}, OptDocTypeAsKeyword)[Keywords], Opt("Review\r\na"));
  // A record with no field at all still gets them.
  const IsiResult empty = ImportOne(CrLf({"Record 1", "-", ""}), OptUnread);
  EXPECT_EQ(empty[Keywords], Opt("unread"));
  EXPECT_EQ(empty[Title], std::nullopt);
}

TEST_F(IsiPostProcessTest, RebuiltTextsStopAtTheCapacity) {
  // Each pair "a;" grows to three characters, so nearly 8000 characters of input would rebuild to
  // nearly 12000.
  std::string authors = "AU  ";
  while (authors.size() < 8000) authors += "a;";
  const IsiResult r = Record({authors}, 0);
  ASSERT_TRUE(r[Authors]);
  EXPECT_EQ(r[Authors]->size(), NulLineCapacity);

  // Together the parts exceed 16000 characters; the cut falls at the end, so the first keyword
  // survives whole.
  const IsiResult k = Record({"DT  " + std::string(8100, 'd'), "KP  " + std::string(8100, 'k')},
                             OptUnread | OptDocTypeAsKeyword);
  ASSERT_TRUE(k[Keywords]);
  EXPECT_EQ(k[Keywords]->size(), NulLineCapacity);
  EXPECT_EQ(k[Keywords]->substr(0, 8), "unread\r\n");
}

}  // namespace
