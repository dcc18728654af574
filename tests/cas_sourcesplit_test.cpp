// Splitting a CAS source citation by document type.
#include <gtest/gtest.h>

#include <string>

#include "cas_casemap.h"
#include "cas_frame.h"
#include "cas_overseer.h"
#include "cas_sourcesplit.h"
#include "cas_state.h"
#include "cas_texthelp.h"
#include "exitproc.h"

namespace {

// A started filter with an empty record and source as the SO handler left it.
void StartWithSource(const std::string& source) {
  CasCoreStartup();
  AllocateBuffers();
  ClearRecord();
  AssignText(SourceText, source.data(), source.size());
}

struct SplitCase {
  char letter;
  std::string source;  // as the SO handler leaves it: ending in a blank
  std::string journal, volume, issue, pages, editors;
};

const SplitCase SplitCases[] = {
    {'J', "J. Catal., 152(2), 245-256 ", "J. Catal.", "152", "2", "245-256", ""},
    {'J', "J. Catal., 152 (2 , 245-256 ", "J. Catal.", "152", "2", "245-256", ""},
    {'J', "J. Catal., 152(2) Suppl., 245 ", "J. Catal.", "152", "2", "245", ""},
    {'J', "Zeolites, 245-256 ", "Zeolites", "", "", "245-256", ""},
    {'J', "Zeolites ", "Zeolites", "", "", "", ""},
    {'J', "", "", "", "", "", ""},
    {'T', "Report ABC-12, 34 pp. ", "Report ABC-12", "", "", "", ""},
    {'P', "Ger. Offen. ", "Ger. Offen. ", "", "", "", ""},
    {'D', "", "", "", "", "", ""},
    {'B', "Catalysis, Edited by: Smith, J.; Jones, K.; Press, 120 pp. ", "Catalysis", "", "", "",
     "Smith, J.\r\nJones, K.\r\n"},
    {'C', "Proc. Conf., edited by: Smith, J.; Jones, K. ", "Proc. Conf.", "", "", "", "Smith, J.\r\n"},
    {'B', "Book, EDITED BY:Smith; ", "Book", "", "", "", "mith\r\n"},
    {'B', "Handbook of Zeolites, 512 ", "Handbook of Zeolites", "", "", "512", ""},
    {'C', "", "", "", "", "", ""},
};

TEST(CasSourceSplit, FillsTheSlotsOfEachDocumentType) {
  for (const SplitCase& c : SplitCases) {
    SCOPED_TRACE(std::string(1, c.letter) + " " + c.source);
    StartWithSource(c.source);
    if (c.letter == 'J') SplitJournalSource();
    if (c.letter == 'D' || c.letter == 'P' || c.letter == 'T') SplitOtherSource();
    if (c.letter == 'B' || c.letter == 'C') SplitBookSource();
    EXPECT_EQ(RefRecord.Slot(Journal), c.journal);
    EXPECT_EQ(RefRecord.Slot(Volume), c.volume);
    EXPECT_EQ(RefRecord.Slot(Issue), c.issue);
    EXPECT_EQ(RefRecord.Slot(Pages), c.pages);
    EXPECT_EQ(RefRecord.Slot(Editors), c.editors);
    RunExitProcs();
  }
}

// A journal's source at the edges of its cut: more commas, brackets out of
// order or unclosed, whitespace of every kind, NULs (each part ends at its
// first) and a source cut at its 255 characters.
TEST(CasSourceSplit, CutsAJournalSourceAtItsEdges) {
  using namespace std::string_literals;
  const struct {
    std::string source, journal, volume, issue, pages;
  } cases[] = {
      {"J. Chem.,\t12 (3), 5 ", "J. Chem.", "12", "3", "5"},
      {"A, B, C, D ", "A, B", "C", "", "D"},
      {"Name, 12)3(, 4 ", "Name", "12)3", "", "4"},
      {"Name, 1(2(3)4), 5 ", "Name", "1", "2(3", "5"},
      {"Name, (), 7 ", "Name", "", "", "7"},
      {"Na\0me, 1\0(2), 3\0x "s, "Na", "1", "2", "3"},
      {",,, ", ",", "", "", ""},
      {"Name, 12(3, 4 ", "Name", "12", "3", "4"},
      {" \v, (\f) \r, \n", "", "", "", ""},
      {std::string(250, 'x') + ", 1(2), 3 ", std::string(250, 'x'), "", "", "1(2"},
      {"(1), 2 ", "(1)", "", "", "2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    StartWithSource(c.source);
    SplitJournalSource();
    EXPECT_EQ(RefRecord.Slot(Journal), c.journal);
    EXPECT_EQ(RefRecord.Slot(Volume), c.volume);
    EXPECT_EQ(RefRecord.Slot(Issue), c.issue);
    EXPECT_EQ(RefRecord.Slot(Pages), c.pages);
    RunExitProcs();
  }
}

// The last two commas found at every place of sources of every length up
// to 255, around the blocks of sixteen read from the source's end and the
// block at its start: the pages after the last comma, the journal before
// the one ahead of it, the other texts (D, P and T) up to the last one.
TEST(CasSourceSplit, FindsTheLastCommasAtEveryPlace) {
  CasCoreStartup();
  AllocateBuffers();
  const auto trimmed = [](const std::string& text) {
    const std::size_t first = text.find_first_not_of("\t\n\v\f\r ");
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of("\t\n\v\f\r ") - first + 1);
  };
  for (std::size_t length = 1; length <= 255; ++length) {
    for (std::size_t last = 0; last < length; last += last < 40 || last + 40 > length ? 1 : 7) {
      for (const std::size_t gap : {0u, 1u, 15u, 16u, 17u, 40u, 300u}) {  // 300: no comma ahead of it
        std::string source(length, 'x');
        for (std::size_t i = 0; i < length; ++i) source[i] = static_cast<char>('a' + i % 23);
        source[last] = ',';
        if (gap < last) source[last - gap - 1] = ',';
        SCOPED_TRACE(source);
        ClearRecord();
        AssignText(SourceText, source.data(), source.size());
        SplitJournalSource();
        const std::size_t ahead = source.rfind(',', last - (last > 0 ? 1 : 0));
        const bool second = last > 0 && ahead != std::string::npos;
        EXPECT_EQ(RefRecord.Slot(Pages), trimmed(source.substr(last + 1)));
        EXPECT_EQ(RefRecord.Slot(Journal), trimmed(source.substr(0, second ? ahead : last)));
        EXPECT_EQ(RefRecord.Slot(Volume), second ? trimmed(source.substr(ahead + 1, last - ahead - 1)) : "");
        ClearRecord();
        AssignText(SourceText, source.data(), source.size());
        SplitOtherSource();
        EXPECT_EQ(RefRecord.Slot(Journal), source.substr(0, last));
      }
    }
  }
  RunExitProcs();
}

// "EDITED BY:" in any case of its letters, and only so: a colon before the
// mark could end one, marks that differ by a character of another kind, a
// letter that upper-cases to another letter, and two marks (the first cuts).
TEST(CasSourceSplit, FindsTheEditorsMarkInAnyCaseOfItsLetters) {
  using namespace std::string_literals;
  const struct {
    std::string source, journal, pages, editors;
  } cases[] = {
      {"Proc., x: y, EDITED BY: Lee; Roe; ", "Proc., x: y", "", "Lee\r\nRoe\r\n"},
      {"Book: EdItEd bY: Lee; ", "Book: ", "", "Lee\r\n"},
      {"Book, EDITED\tBY: Lee; 12 ", "Book", "EDITED\tBY: Lee; 12", ""},
      {"Book, \xC9" "DITED BY: Lee; ", "Book", "\xC9" "DITED BY: Lee;", ""},
      {"Book, EDITED BY\x1A Lee; ", "Book", "EDITED BY\x1A Lee;", ""},  // ':' but for the case bit
      {"Book, EDITED\0BY: Lee; "s, "Book", "EDITED", ""},                  // ' ' but for the case bit
      {"EDITED BY: A; EDITED BY: B; ", "", "", "A\r\nEDITED BY: B\r\n"},
      {"Book EDITED BY ; edited by:X; ", "Book EDITED BY ; ", "", "\r\n"},
      {"EDITED BY:", "", "", ""},
      {"DITED BY: A; ", "DITED BY: A; ", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    StartWithSource(c.source);
    SplitBookSource();
    EXPECT_EQ(RefRecord.Slot(Journal), c.journal);
    EXPECT_EQ(RefRecord.Slot(Pages), c.pages);
    EXPECT_EQ(RefRecord.Slot(Editors), c.editors);
    RunExitProcs();
  }
}

}  // namespace
