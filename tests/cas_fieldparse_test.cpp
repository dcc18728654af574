// The CAS field-line parser: each handler with its separators, counts and limits.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cas_casemap.h"
#include "cas_fieldparse.h"
#include "cas_frame.h"
#include "cas_options.h"
#include "cas_overseer.h"
#include "cas_state.h"
#include "cas_texthelp.h"
#include "exitproc.h"

namespace {

class CasParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CasCoreStartup();
    AllocateBuffers();
    ClearRecord();
  }
  void TearDown() override { RunExitProcs(); }

  // Puts the line into CurrentLine and takes its tag, as the scanner does, and parses it.
  static void Feed(const std::string& line) {
    AssignText(CurrentLine, line.data(), line.size());
    TakeFieldTag();
    ParseFieldLine();
  }
};

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// KW lines that bring the keyword count to exactly target (at least 252).
std::vector<std::string> KeywordsUpTo(int target) {
  std::vector<std::string> lines = {"KW   " + Repeat('k', 250)};
  int count = 252;
  while (target - count > 254 + 4) {
    lines.push_back("KW   " + Repeat('k', 250));
    count += 254;
  }
  lines.push_back("KW   " + Repeat('m', static_cast<std::size_t>(target - count - 4)));
  return lines;
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// AU lines of closed names (each counting 253 with the empty rest after its
// semicolon), then one open name, that
// bring the author count to exactly target.
std::vector<std::string> AuthorsUpTo(int target) {
  std::vector<std::string> lines;
  int count = 0;
  while (target - count > 252) {
    lines.push_back((lines.empty() ? "AU   " : "     ") + Repeat('a', 249) + ";");
    count += 253;
  }
  lines.push_back((lines.empty() ? "AU   " : "     ") + Repeat('b', static_cast<std::size_t>(target - count - 2)));
  return lines;
}

struct HandlerCase {
  const char* name;
  std::int16_t options;
  std::vector<std::string> lines;
  std::map<int, std::string> slots;  // slot texts that must match exactly
  std::map<int, int> counts;         // SlotCount values that must match
  bool truncated;
};

// Cases print as their names in the test list.
void PrintTo(const HandlerCase& c, std::ostream* os) { *os << c.name; }

// AB lines (of at most 250 characters of text, each counting one more)
// that bring the abstract's count to exactly target.
std::vector<std::string> AbstractUpTo(int target) {
  std::vector<std::string> lines;
  int count = 0;
  while (target - count > 251) {
    lines.push_back((lines.empty() ? "AB   " : "     ") + Repeat('a', 250));
    count += 251;
  }
  lines.push_back("     " + Repeat('z', static_cast<std::size_t>(target - count - 1)));
  return lines;
}

std::vector<HandlerCase> HandlerCases() {
  return {
      {"TitleOfTwoLines", 0, {"TI   First  part  ", "     second part"},
       {{Title, "First  part second part "}}, {{Title, 24}}, false},
      {"AuthorsSplitAtSemicolons", 0, {"AU   Smith, J.; Jones, K."},
       {{Authors, "Smith, J.\r\nJones, K."}}, {{Authors, 22}}, false},
      {"AuthorContinuationJoinsTheOpenNameWithASpace", 0, {"AU   Smith, J.; Jones, K.", "     Brown, A."},
       {{Authors, "Smith, J.\r\nJones, K. Brown, A."}}, {{Authors, 34}}, false},
      {"AuthorNameCutByALineBreak", 0, {"AU   Marcus, Bonnie", "     K."},
       {{Authors, "Marcus, Bonnie K."}}, {{Authors, 21}}, false},
      {"OnlyTheFirstPieceContinuesTheName", 0, {"AU   Marcus, Bonnie", "     K.; Smith, J."},
       {{Authors, "Marcus, Bonnie K.\r\nSmith, J."}}, {{Authors, 32}}, false},
      {"ContinuationStartingWithASemicolonClosesTheName", 0, {"AU   Smith", "     ; Jones"},
       {{Authors, "Smith\r\nJones"}}, {{Authors, 16}}, false},
      {"JoiningSpaceReachesTheLimitExactly", 0, Join(AuthorsUpTo(1019), {"     K."}), {}, {{Authors, 1024}}, false},
      {"JoiningSpaceBeyondTheLimit", 0, Join(AuthorsUpTo(1020), {"     K."}), {}, {{Authors, 1025}}, true},
      {"AuthorLineEndingInSemicolon", 0, {"AU   Smith, J.;", "AU   Jones, K."},
       {{Authors, "Smith, J.\r\nJones, K."}}, {{Authors, 24}}, false},
      {"CorporateSourcesInFrontLocationAtTheEnd", 0, {"CS   Dept. A ", "CS   Dept. B", "LO   Town"},
       {{Address, "Dept. B\r\nDept. A\r\nTown"}}, {{Address, 22}}, false},
      {"LocationAlone", 0, {"LO   Town"}, {{Address, "Town"}}, {{Address, 4}}, false},
      {"KeywordsOnePerWord", 0, {"KW   heavy metal; zeolite catalysis;"},
       {{Keywords, "heavy\r\nmetal\r\nzeolite\r\ncatalysis"}}, {{Keywords, 34}}, false},
      {"CommasAloneDoNotSplit", 0, {"KW   a,b,c"}, {{Keywords, "a,b,c"}}, {{Keywords, 7}}, false},
      {"CommasSplitBesideABlank", 0, {"KW   a,b c"}, {{Keywords, "a\r\nb\r\nc"}}, {}, false},
      {"SeparatorRunsBetweenKeywords", 0, {"KW   a ,; b\tc;,d,e"},
       {{Keywords, "a\r\nb\r\nc\r\nd,e"}}, {{Keywords, 14}}, false},
      {"KeywordLineFillingTheListExactly", 0, Join(KeywordsUpTo(4086), {"KW   ab cd"}), {}, {{Keywords, 4096}}, false},
      {"KeywordLineWellInsideTheLimit", 0, Join(KeywordsUpTo(4080), {"KW   ab cd"}), {}, {{Keywords, 4090}}, false},
      {"SecondKeywordLine", 0, {"KW   alpha", "KW   beta"}, {{Keywords, "alpha\r\nbeta"}}, {{Keywords, 15}}, false},
      {"YearCutAtTwenty", 0, {"PY   " + Repeat('9', 25)}, {{Year, Repeat('9', 20)}}, {}, true},
      {"EveryYearLineReplaces", 0, {"PY   1994", "PY   1995 "}, {{Year, "1995"}}, {}, false},
      {"DocTypeKeywordJournal", OptDocTypeKeyword, {"DT   J; (Journal)"}, {{Keywords, "Journal"}}, {{Keywords, 9}}, false},
      {"DocTypeKeywordAfterOthers", OptDocTypeKeyword, {"KW   zeolite", "DT   J"},
       {{Keywords, "zeolite\r\nJournal"}}, {{Keywords, 18}}, false},
      {"BookCountsSix", OptDocTypeKeyword, {"KW   zeolite", "DT   B"},
       {{Keywords, "zeolite\r\nBook"}}, {{Keywords, 15}}, false},
      {"DocTypeWithoutOptionAddsNoKeyword", 0, {"DT   P"}, {{Keywords, ""}}, {{Keywords, 0}}, false},
      {"LanguageIntoAnEmptyList", OptLanguageKeyword, {"LA   English"}, {{Keywords, "English"}}, {{Keywords, 9}}, false},
      {"LanguageAfterKeywords", OptLanguageKeyword, {"KW   zeolite", "LA   English"},
       {{Keywords, "zeolite\r\nEnglish"}}, {{Keywords, 18}}, false},
      {"LanguageWithoutOption", 0, {"LA   English"}, {{Keywords, ""}}, {{Keywords, 0}}, false},
      {"OnlyTheFirstAccessionLine", OptSourceKeyword, {"AN   1995:123 CAPLUS", "     more", "AN   1995:456"},
       {{Keywords, "1995:123 CAPLUS"}}, {{Keywords, 17}}, false},
      {"AccessionWithoutOption", 0, {"AN   1995:123"}, {{Keywords, ""}}, {}, false},
      {"SourceLinesJoinedBySpaces", 0, {"SO   J. Chem. ", "     Soc., 12"}, {}, {}, false},
      {"UnknownTagsDoNothing", 0, {"XX   text", "ti   lower case", "T", ""}, {{Title, ""}}, {{Title, 0}}, false},
      {"AbstractReachingTheLimitExactly", 0, AbstractUpTo(10240), {}, {{Abstract, 10240}}, false},
      {"AbstractBeyondTheLimit", 0, Join(AbstractUpTo(10240), {"AB   x"}), {}, {{Abstract, 10242}}, true},
      {"KeywordReachingTheLimitExactly", 0, KeywordsUpTo(4096), {}, {{Keywords, 4096}}, false},
      {"KeywordBeyondTheLimit", 0, Join(KeywordsUpTo(4096), {"KW   x"}), {}, {{Keywords, 4101}}, true},
      {"DocTypeKeywordBelowTheLimit", OptDocTypeKeyword, Join(KeywordsUpTo(4086), {"DT   J"}), {}, {{Keywords, 4095}}, false},
      {"DocTypeKeywordAtTheLimit", OptDocTypeKeyword, Join(KeywordsUpTo(4087), {"DT   J"}), {}, {{Keywords, 4087}}, false},
      {"BookTestedWithFifteen", OptDocTypeKeyword, Join(KeywordsUpTo(4081), {"DT   B"}), {}, {{Keywords, 4081}}, false},
      {"LanguageCountedTwice", OptLanguageKeyword, Join(KeywordsUpTo(4080), {"LA   English"}), {}, {{Keywords, 4089}}, false},
  };
}

class CasHandlerTest : public CasParserTest, public ::testing::WithParamInterface<HandlerCase> {};

TEST_P(CasHandlerTest, FillsItsSlotsWithinTheirLimits) {
  const HandlerCase& c = GetParam();
  CasOptions = c.options;
  for (const std::string& line : c.lines) Feed(line);
  for (const auto& [slot, text] : c.slots) EXPECT_EQ(RefRecord.Slot(slot), text) << "slot " << slot;
  for (const auto& [slot, count] : c.counts) EXPECT_EQ(SlotCount[slot - 1], count) << "slot " << slot;
  EXPECT_EQ(Truncated, c.truncated);
  for (int k = 1; k <= CasSlotCount; ++k)
    EXPECT_LE(std::strlen(RefRecord.Slot(k)), k == Reserved10 || k == Reserved13 ? 0u : SlotLimit[k - 1]);
}

INSTANTIATE_TEST_SUITE_P(Handlers, CasHandlerTest, ::testing::ValuesIn(HandlerCases()),
                         [](const ::testing::TestParamInfo<HandlerCase>& testCase) { return testCase.param.name; });

// The limit boundaries are exact: the abstract fills its slot to the last
// character; the keyword items stop where the count says.
TEST_F(CasParserTest, TheAbstractFillsItsSlotToTheLastCharacter) {
  for (const std::string& line : AbstractUpTo(10240)) Feed(line);
  EXPECT_EQ(std::strlen(RefRecord.Slot(Abstract)), 10240u);
}

TEST_F(CasParserTest, TheDocTypeKeywordFitsBelowTheLimit) {
  CasOptions = OptDocTypeKeyword;
  for (const std::string& line : Join(KeywordsUpTo(4086), {"DT   J"})) Feed(line);
  const std::string keywords = RefRecord.Slot(Keywords);
  EXPECT_EQ(keywords.substr(keywords.size() - 9), "\r\nJournal");
}

// A line of several keywords that reaches the limit takes the ones that fit
// and counts every one.
TEST_F(CasParserTest, AKeywordLineStopsAtTheLimitInsideIt) {
  for (const std::string& line : Join(KeywordsUpTo(4090), {"KW   ab cd;ef"})) Feed(line);
  const std::string keywords = RefRecord.Slot(Keywords);
  EXPECT_EQ(keywords.substr(keywords.size() - 7), "m\r\nab\r\n");
  EXPECT_EQ(SlotCount[Keywords - 1], 4090 + 2 + 4 + 4 + 4);
  EXPECT_TRUE(Truncated);
}

// The keyword list a KW line's text gives: words end at any separator up to
// the line's last blank or semicolon; what follows it is one keyword.
std::string KeywordsOf(const std::string& text) {
  const std::string separators("\t\n\v\f\r ,;");
  const std::size_t first = text.find_first_not_of(separators);
  if (first == std::string::npos) return "";
  const std::string t = text.substr(first, text.find_last_not_of(separators) - first + 1);
  const std::size_t split = t.find_last_of(" ;");
  std::string list;
  std::size_t start = 0;
  while (split != std::string::npos && start < split) {
    const std::size_t end = t.find_first_of(separators, start);
    list += t.substr(start, end - start) + "\r\n";
    start = t.find_first_not_of(separators, end);
  }
  return list + t.substr(start);
}

// Keyword lines of every length up to the line's limit, with words of 1 to
// 24 characters (across the sixteen-character copies and the 64-character
// words of separator marks) and runs of every separator between them, into
// an empty list and into one so full that the line only just fits.
TEST_F(CasParserTest, KeywordLinesOfEveryShapeGiveTheirWords) {
  const char* const runs[] = {"; ", " ", ",", " ,", "\t;", ";;  ", ", ", "\v", " \f\r"};
  unsigned seed = 7;
  const auto next = [&seed](unsigned n) { return (seed = seed * 1103515245u + 12345u) / 65536u % n; };
  for (std::size_t length = 1; length <= 250; ++length) {
    std::string text;
    while (text.size() < length) {
      if (!text.empty()) text += runs[next(std::size(runs))];
      text += std::string(1 + next(24), static_cast<char>('a' + next(26)));
    }
    text.resize(length);
    if (next(3) == 0) text += runs[next(std::size(runs))];  // a separator at the end is trimmed
    const std::string expected = KeywordsOf(text);
    ClearRecord();
    Feed("KW   " + text);
    EXPECT_EQ(RefRecord.Slot(Keywords), expected) << text;
    EXPECT_EQ(SlotCount[Keywords - 1], expected.size() + 2) << text;
    const std::size_t trimmed = text.find_last_not_of("\t\n\v\f\r ,;") + 1;
    if (trimmed > 250) continue;
    const int full = 4090 - 2 * static_cast<int>(trimmed);
    ClearRecord();
    for (const std::string& line : KeywordsUpTo(full)) Feed(line);
    const std::size_t before = SlotCount[Keywords - 1];  // full, or a little less where a line was cut
    Feed("KW   " + text);
    const std::string list = RefRecord.Slot(Keywords);
    ASSERT_GE(list.size(), expected.size() + 2);
    EXPECT_EQ(list.substr(list.size() - expected.size() - 2), "\r\n" + expected) << text;
    EXPECT_EQ(SlotCount[Keywords - 1], before + 2 + expected.size() + 2) << text;
    EXPECT_FALSE(Truncated);
  }
}

// Words and runs of separators longer than a word of 64 separator marks,
// so that the search for a word's end or the next word's start crosses one
// or two of those words, starting at every place around the first edge.
TEST_F(CasParserTest, LongWordsAndSeparatorRunsCrossTheWordsOfMarks) {
  for (std::size_t first = 1; first <= 70; ++first) {
    for (const std::size_t run : {1u, 63u, 64u, 65u, 130u}) {
      for (const std::size_t word : {1u, 64u, 129u}) {
        std::string text = std::string(first, 'a') + std::string(run, ' ') + std::string(word, 'b');
        if (text.size() > 240) text.resize(240);
        text += "; c";
        const std::string expected = KeywordsOf(text);
        ClearRecord();
        Feed("KW   " + text);
        EXPECT_EQ(RefRecord.Slot(Keywords), expected) << first << " " << run << " " << word;
        EXPECT_EQ(SlotCount[Keywords - 1], expected.size() + 2) << first << " " << run << " " << word;
      }
    }
  }
}

// A run of separators that starts or ends on either side of an edge of the
// blocks of sixteen and of the 64-bit words of marks (the carry from one
// word to the next), in lines that end right there or a little later, so
// that the line's end falls on, before and after the edge too; each line
// into an empty list and into one so full that the line only just fits.
TEST_F(CasParserTest, SeparatorRunsAndLineEndsAtTheEdgesOfTheMarks) {
  const char* const runs[] = {" ", ";", "; ", ",;", " ,\t", ";;; "};
  for (const std::size_t edge : {16u, 48u, 64u, 128u, 192u, 240u}) {
    for (std::size_t at = edge - 3; at <= edge + 1; ++at) {
      for (const char* run : runs) {
        const std::string before = std::string(at, 'a').replace(at / 2, 1, ";");  // a word before too
        for (const std::size_t after : {0u, 1u, 2u, 3u, 5u, 16u, 17u}) {  // 0: the run is trimmed
          std::string text = before + run + std::string(after, 'b');
          if (text.size() > 250) continue;
          const std::string expected = KeywordsOf(text);
          for (const bool full : {false, true}) {
            ClearRecord();
            if (full)
              for (const std::string& line : KeywordsUpTo(4090 - 2 * static_cast<int>(text.size()))) Feed(line);
            const std::size_t count = SlotCount[Keywords - 1];
            const std::size_t length = std::strlen(RefRecord.Slot(Keywords));
            Feed("KW   " + text);
            const std::string list = RefRecord.Slot(Keywords);
            const std::string added = list.substr(length);
            EXPECT_EQ(added, (full ? "\r\n" : "") + expected) << text;
            EXPECT_EQ(SlotCount[Keywords - 1], count + (full ? 2 : 0) + expected.size() + 2) << text;
            EXPECT_FALSE(Truncated) << text;
          }
        }
      }
    }
  }
}
// The author text AU lines give: each line's text cut at its semicolons,
// each piece trimmed and followed by CR LF but the line's last, whose name
// the next line's first piece continues after a blank (where it has one).
// Answers the text and its count.
std::pair<std::string, std::size_t> AuthorsOf(const std::vector<std::string>& texts) {
  const std::string whitespace("\t\n\v\f\r ");
  std::string list;
  std::size_t count = 0;
  for (const std::string& text : texts) {
    bool continues = !list.empty() && list.back() != '\n';
    std::size_t start = 0;
    for (;;) {
      const std::size_t semicolon = text.find(';', start);
      std::string name = text.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start);
      const std::size_t first = name.find_first_not_of(whitespace);
      name = first == std::string::npos ? "" : name.substr(first, name.find_last_not_of(whitespace) - first + 1);
      const bool space = continues && !name.empty();
      list += (space ? " " : "") + name + (semicolon != std::string::npos ? "\r\n" : "");
      count += name.size() + 2 + (space ? 1 : 0);
      continues = false;
      if (semicolon == std::string::npos) break;
      start = semicolon + 1;
    }
  }
  return {list, count};
}

// Author lines of every length up to the line's limit, of names in the
// usual form ("; " between them) and of every way out of it, the semicolons
// on either side of the edges of the blocks of sixteen and of the 64-bit
// words of marks, each line alone and after one whose last name is open or
// closed.
TEST_F(CasParserTest, AuthorLinesOfEveryShapeGiveTheirNames) {
  const char* const joins[] = {"; ", ";", " ; ", ";  ", ";\t", "\t; ", "; ;", ";; "};
  unsigned seed = 11;
  const auto next = [&seed](unsigned n) { return (seed = seed * 1103515245u + 12345u) / 65536u % n; };
  for (std::size_t length = 1; length <= 250; ++length) {
    for (int shape = 0; shape < 6; ++shape) {
      std::string text;
      while (text.size() < length) {
        if (!text.empty()) text += shape < 3 ? "; " : joins[next(std::size(joins))];
        text += std::string(1 + next(20), static_cast<char>('A' + next(26)));
        if (next(3) == 0) text += ", J.";
      }
      text.resize(length);
      if (shape == 1 && length < 250) text.back() = ';';  // the last name goes on in the next line
      if (shape == 2 && length > 1) text[0] = ' ';
      if (shape == 5) text.back() = next(2) == 0 ? ' ' : ';';
      for (const char* before : {"", "Lee, K.", "Lee, K.;"}) {
        const std::vector<std::string> texts =
            *before == '\0' ? std::vector<std::string>{text} : std::vector<std::string>{before, text};
        const auto [expected, count] = AuthorsOf(texts);
        ClearRecord();
        Feed("AU   " + texts[0]);
        if (texts.size() > 1) Feed("     " + texts[1]);
        EXPECT_EQ(RefRecord.Slot(Authors), expected) << before << " | " << text;
        EXPECT_EQ(SlotCount[Authors - 1], count) << before << " | " << text;
        EXPECT_FALSE(Truncated);
      }
    }
  }
}

// The same names at every place around the blocks' and the words' edges:
// a name of n characters, then "; " and names, so that the semicolon stands
// at place n, the blank after it at n + 1.
TEST_F(CasParserTest, SemicolonsAtTheEdgesOfTheBlocksGiveTheirNames) {
  for (std::size_t n = 1; n <= 200; ++n) {
    for (const char* rest : {"; B", "; B;", ";B", ";BC; D", "; ; B", " ; B", ";  B", "; B ", ";", "; ", " ;", "\t;", "; B ;"}) {
      const std::string text = std::string(n, 'a') + rest;
      const auto [expected, count] = AuthorsOf({text});
      ClearRecord();
      Feed("AU   " + text);
      EXPECT_EQ(RefRecord.Slot(Authors), expected) << text;
      EXPECT_EQ(SlotCount[Authors - 1], count) << text;
    }
  }
}

// A slot takes a line's text whole whatever its length: the copy's blocks
// of sixteen, its last block and its short pieces, after a text of every
// length below sixteen.
TEST_F(CasParserTest, TextsOfEveryLengthAreAppendedWhole) {
  std::string text;
  for (int i = 0; i < 250; ++i) text += static_cast<char>('!' + i % 90);
  for (std::size_t before = 0; before < 16; ++before) {
    for (std::size_t length = 0; length <= 250; ++length) {
      ClearRecord();
      Feed("TI   " + text.substr(0, before));
      Feed("     " + text.substr(0, length));
      EXPECT_EQ(RefRecord.Slot(Title), text.substr(0, before) + " " + text.substr(0, length) + " ")
          << before << ", " << length;
    }
  }
}

TEST_F(CasParserTest, TheLanguageKeywordStopsWhereTheCountSays) {
  CasOptions = OptLanguageKeyword;
  for (const std::string& line : Join(KeywordsUpTo(4085), {"LA   abcdefgh"})) Feed(line);
  EXPECT_EQ(std::string(RefRecord.Slot(Keywords)).find("abcdefgh"), std::string::npos);
  EXPECT_EQ(SlotCount[Keywords - 1], 4095);
  EXPECT_FALSE(Truncated);
}

TEST_F(CasParserTest, SourceTextIsJoinedAndCutSilently) {
  Feed("SO   J. Chem. ");
  Feed("     Soc., 12");
  EXPECT_EQ(std::string(SourceText.Chars, SourceText.Length), "J. Chem. Soc., 12 ");
  for (int i = 0; i < 3; ++i) Feed("SO   " + Repeat('s', 100));
  EXPECT_EQ(SourceText.Length, 255);
  EXPECT_FALSE(Truncated);
}

TEST_F(CasParserTest, DocTypeSetsLetterAndKind) {
  const std::pair<const char*, std::uint8_t> kinds[] = {
      {"DT   J", KindArticle}, {"DT   B; Book", KindBook}, {"DT   C", KindOther},
      {"DT   D", KindOther},   {"DT   P", KindOther},       {"DT   T", KindOther}};
  for (const auto& [line, kind] : kinds) {
    RefRecord.RefKind = 99;
    Feed(line);
    EXPECT_EQ(DocTypeLetter, line[5]);
    EXPECT_EQ(RefRecord.RefKind, kind) << line;
  }
  RefRecord.RefKind = KindArticle;
  Feed("DT    J");  // the sixth character is a blank: outside the table
  EXPECT_EQ(DocTypeLetter, ' ');
  EXPECT_EQ(RefRecord.RefKind, KindArticle);
  Feed("DT");
  EXPECT_EQ(DocTypeLetter, '\0');
}

TEST_F(CasParserTest, ClearRecordKeepsWhatOutlivesTheRecord) {
  Feed("DT   B");
  Feed("TI   Title");
  Feed("SO   Source");
  Truncated = true;
  ClearRecord();
  EXPECT_EQ(DocTypeLetter, 'B');
  EXPECT_EQ(FieldTag[0], 'S');
  EXPECT_STREQ(RefRecord.Slot(Title), "");
  EXPECT_EQ(SlotCount[Title - 1], 0);
  EXPECT_EQ(SourceText.Length, 0);
  EXPECT_FALSE(Truncated);
}

TEST_F(CasParserTest, ANulInsideALineEndsWhatIsAppended) {
  Feed(std::string("TI   ab\0cd", 10));
  EXPECT_EQ(SlotCount[Title - 1], 6);
  Feed("TI   ef");
  EXPECT_EQ(std::string(RefRecord.Slot(Title)), "ab ef ");
}

// Each part of a line is cut at its own first NUL, in a line after one
// without a NUL and before another.
TEST_F(CasParserTest, ANulEndsEachPartOfTheLineItStandsIn) {
  using namespace std::string_literals;
  Feed("KW   one two");
  Feed("KW   th\0ree fo\0ur;five"s);
  Feed("KW   six");
  EXPECT_EQ(std::string(RefRecord.Slot(Keywords)), "one\r\ntwo\r\nth\r\nfo\r\nfive\r\nsix");
  EXPECT_EQ(SlotCount[Keywords - 1], 5 + 5 + 2 + 8 + 7 + 6 + 2 + 5);
  Feed("AU   Smith");
  Feed("     Jo\0nes; Br\0own"s);
  Feed("AU   ; Lee");
  EXPECT_EQ(std::string(RefRecord.Slot(Authors)), "Smith Jo\r\nBr\r\nLee");
  Feed("CS   Dept. A");
  Feed("CS   De\0pt. B"s);
  EXPECT_EQ(std::string(RefRecord.Slot(Address)), "De\r\nDept. A");
}

// A slot takes a text up to its first NUL wherever the NUL stands: at
// each place of texts of every length around the copy's blocks of 4, 8
// and 16, after slot texts of lengths that leave the copy unaligned. Each
// text ends its own allocation, so a read past it is seen by the sanitizer.
TEST_F(CasParserTest, AppendedTextEndsAtItsFirstNulAtEveryPlace) {
  for (std::size_t n = 0; n <= 48; ++n) {
    for (std::size_t nulAt = 0; nulAt <= n; ++nulAt) {  // nulAt == n: none
      std::vector<char> text(n);
      for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>('a' + i % 26);
      if (nulAt < n) text[nulAt] = '\0';
      const std::string kept(text.data(), nulAt);
      for (const std::string before : {"", "x", "xyz"}) {
        SetSlotText(Abstract, before.data(), before.size());
        AppendTextToSlot(Abstract, text.data(), n);
        EXPECT_EQ(std::string(RefRecord.Slot(Abstract)), before + kept) << n << " " << nulAt;
        EXPECT_EQ(SlotLength(Abstract), before.size() + kept.size()) << n << " " << nulAt;
        SetSlotText(Pages, text.data(), n);
        EXPECT_EQ(std::string(RefRecord.Slot(Pages)), kept) << n << " " << nulAt;
        EXPECT_EQ(SlotLength(Pages), kept.size()) << n << " " << nulAt;
      }
    }
  }
}

}  // namespace
