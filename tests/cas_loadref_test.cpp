// LOADREF of the CAS filter: finding records, their statuses and kinds, the
// boxes it shows, and what carries over between calls and inputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cas_casemap.h"
#include "cas_frame.h"
#include "cas_loadref.h"
#include "cas_options.h"
#include "cas_overseer.h"
#include "cas_select.h"
#include "cas_state.h"
#include "exitproc.h"
#include "memory.h"
#include "platform/frontend.h"
#include "platform/heap.h"
#include "support/cas_harness.h"
#include "support/fixtures.h"
#include "support/memory_stream.h"
#include "support/temp_dir.h"

namespace {

// Runs the filter's LoadRef over in-memory inputs and compares what it leaves in the record with
// expected statuses, kinds and slot texts. LoadRef answers with one record that it fills again on
// the next call, so the tests copy it into a CasResult at once, or keep the raw pointer to show
// that it does not move. Options, the selection dialog and the stop flag are globals, set before
// the call they should affect. Boxes are read back from the scripted front end. Parsing,
// truncation, selection, a change of input and read failures each have their own tests.
struct CasResult {
  int status;
  int kind;
  std::vector<std::string> slots;  // index k - 1
  const std::string& operator[](int k) const { return slots[k - 1]; }
};

// The texts are copied because the next LoadRef call writes into the same buffers. A null slot
// becomes "(null)", so an expected empty text fails on a slot that has no buffer.
CasResult Snapshot(const RefRecordOf<CasSlotCount>& record) {
  CasResult result{record.LoadStatus, record.RefKind, {}};
  for (int k = 1; k <= CasSlotCount; ++k) result.slots.push_back(record.Slot(k) ? record.Slot(k) : "(null)");
  return result;
}

class CasLoadRefTest : public CasLibraryTest {
 protected:
  // The 7 is the owner window; the out-of-memory test expects it back as the owner of the box.
  static CasResult Call(MemoryStream& stream, const char* ini = NoSettings) {
    return Snapshot(*LoadRef(7, &stream.Record(), ini));
  }
  // Every call until one answers other than LoadMore (at most 100).
  static std::vector<CasResult> ImportAll(MemoryStream& stream) {
    std::vector<CasResult> results;
    // The answer that ends the loop is part of the results. LoadNone ends it too, even where it
    // only stands for a middle record of unknown type, so inputs with such records need a fixed
    // number of calls instead. The cap turns an import that never ends into a failed test instead
    // of a hang.
    do results.push_back(Call(stream));
    while (results.back().status == LoadMore && results.size() < 100);
    return results;
  }
};

struct Expected {
  int status;
  int kind;
  // Only the slots listed here are compared; an empty map leaves the texts of that call unchecked.
  std::map<int, std::string> slots;
};

struct ImportCase {
  const char* name;
  std::string input;
  std::vector<Expected> calls;
};

// Cases print as their names in the test list.
void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.name; }

std::vector<ImportCase> ImportCases() {
  const std::string article = Lines({Start, "AN   1995:1 CAPLUS", "TI   Zeolite", "     catalysis",
                                     "AU   Smith, J.; Jones, K.", "CS   Dept. Chem.", "LO   Leeds, UK",
                                     "SO   J. Catal., 152(2), 245-256", "PY   1995", "DT   J", "LA   English",
                                     "AB   An abstract.", "KW   zeolite; catalysis"});
  // Each title and abstract line adds its text and one blank, so "Zeolite" and its continuation
  // "catalysis" give "Zeolite catalysis " with the blank at the end. Authors and keywords are
  // split at the semicolon into CR LF lines, and CS and LO share the address slot the same way.
  // Unused slots are empty, not null.
  const std::map<int, std::string> articleSlots = {
      {Authors, "Smith, J.\r\nJones, K."}, {Year, "1995"}, {Title, "Zeolite catalysis "},
      {Journal, "J. Catal."}, {Volume, "152"}, {Issue, "2"}, {Pages, "245-256"},
      {Abstract, "An abstract. "}, {Keywords, "zeolite\r\ncatalysis"}, {Reserved10, ""},
      {Address, "Dept. Chem.\r\nLeeds, UK"}, {Editors, ""}, {Reserved13, ""}};
  // The editors run from the mark to the last semicolon. What follows it, "Press, 512", reaches no
  // slot, so the pages stay empty although the source ends in a number.
  const std::string book = Lines({Start, "TI   Book title", "SO   Handbook, Edited by: Smith, J.; Press, 512",
                                  "DT   B"});
  // A typed record answers LoadMore when another start follows, and the record at the end of the
  // input answers LoadLast even without a type. A middle record without a known type answers
  // LoadNone but still shows its title. In TypeCarriesOver the J of the first record still splits
  // the second one's source into "Zeolites" and "4", while its kind falls back to KindOther. In
  // the last case the mark sits inside "ABCOPYRIGHT 1995": the line closes the record, and as an
  // AB field its text starts at column 6, which leaves "YRIGHT 1995 ".
  return {
      {"OneRecordFromTheFirstLine", article, {{LoadLast, KindArticle, articleSlots}}},
      {"BareCrLineEnds", Lines({Start, "TI   Title", "DT   J"}, "\r"),
       {{LoadLast, KindArticle, {{Title, "Title "}, {Authors, "Unknown!"}}}}},
      {"LinesBeforeTheFirstStartAreSkipped", Lines({"TI   Stray", "AU   Nobody", Start, "DT   J"}),
       {{LoadLast, KindArticle, {{Title, ""}, {Authors, "Unknown!"}}}}},
      {"TwoRecords", Lines({Start, "TI   One", "DT   J", Start, "TI   Two", "DT   B"}),
       {{LoadMore, KindArticle, {{Title, "One "}}}, {LoadLast, KindBook, {{Title, "Two "}}}}},
      {"LowerCaseDoesNotStart", Lines({"copyright 1995", "TI   Title", "DT   J"}), {{LoadNone, KindOther, {}}}},
      {"NoRecord", Lines({"TI   Title", "DT   J"}), {{LoadNone, KindOther, {}}}},
      {"EmptyInput", "", {{LoadNone, KindOther, {}}}},
      {"OnlyStartIsTheLastLine", Lines({"TI   Title", Start}), {{LoadNone, KindOther, {}}}},
      {"UnknownTypeInTheMiddle", Lines({Start, "TI   One", "SO   J. Catal., 1, 2", "DT   R", Start, "DT   J"}),
       {{LoadNone, KindOther, {{Title, "One "}, {Journal, ""}, {Pages, ""}}}, {LoadLast, KindArticle, {}}}},
      {"UnknownTypeLast", Lines({Start, "TI   One", "DT   R"}), {{LoadLast, KindOther, {{Title, "One "}}}}},
      {"NoTypeYetInTheMiddle", Lines({Start, "TI   One", Start, "TI   Two"}),
       {{LoadNone, KindOther, {{Title, "One "}}}, {LoadLast, KindOther, {{Title, "Two "}}}}},
      {"TypeCarriesOver", Lines({Start, "DT   J", Start, "SO   Zeolites, 3, 4"}),
       {{LoadMore, KindArticle, {}}, {LoadLast, KindOther, {{Journal, "Zeolites"}, {Pages, "4"}}}}},
      {"BookWithEditors", book,
       {{LoadLast, KindBook, {{Journal, "Handbook"}, {Pages, ""}, {Editors, "Smith, J.\r\n"}}}}},
      {"EmptyLineEndsTheField", Lines({Start, "AB   First.", "", "     Dropped.", "DT   J"}),
       {{LoadLast, KindArticle, {{Abstract, "First. "}}}}},
      {"CtrlZEndsTheInput", Lines({Start, "TI   One", "DT   J"}) + "\x1a" + Lines({Start, "TI   Two"}),
       {{LoadLast, KindArticle, {{Title, "One "}}}}},
      {"ClosingLineLosesTheMarkInParsing", Lines({Start, "TI   One", "DT   J", "ABCOPYRIGHT 1995", "TI   Two"}),
       {{LoadMore, KindArticle, {{Title, "One "}, {Abstract, "YRIGHT 1995 "}}}, {LoadLast, KindOther, {{Title, "Two "}}}}},
  };
}

class CasImportTest : public CasLoadRefTest,
                      public ::testing::WithParamInterface<std::tuple<ImportCase, std::size_t>> {};

// The number of calls comes from the case, not from ImportAll, because a LoadNone in the middle
// may be followed by another record.
TEST_P(CasImportTest, RecordsComeOutAlikeForEveryBlockSize) {
  const auto& [c, block] = GetParam();
  // Small blocks make lines and start marks straddle a refill, which must not change the outcome.
  MemoryStream stream(c.input, block);
  std::vector<CasResult> results;
  for (std::size_t i = 0; i < c.calls.size(); ++i) results.push_back(Call(stream));
  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].status, c.calls[i].status) << "call " << i;
    EXPECT_EQ(results[i].kind, c.calls[i].kind) << "call " << i;
    for (const auto& [slot, text] : c.calls[i].slots) EXPECT_EQ(results[i][slot], text) << "slot " << slot;
  }
  // Once the input is used up, a further call must not hand out the last record again.
  EXPECT_EQ(Call(stream).status, LoadNone) << "a call after the end";
  EXPECT_TRUE(frontEnd_.Shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Inputs, CasImportTest,
                         ::testing::Combine(::testing::ValuesIn(ImportCases()),
                                            ::testing::ValuesIn(MemoryStream::BlockSizes)),
                         [](const ::testing::TestParamInfo<CasImportTest::ParamType>& testCase) {
                           // gtest accepts only letters, digits and underscores in these names and
                           // wants them unique, so case names have no blanks, and the block size
                           // tells apart the runs of one case.
                           return std::string(std::get<0>(testCase.param).name) + "_block" +
                                  std::to_string(std::get<1>(testCase.param));
                         });

// Title and abstract lines are copied to their slots as they are read where
// the line lies in the buffer with room after it; with a flush routine every
// line is copied out of the buffer first and parsed on its own. Both give
// the same records: texts that start after column 6 or end in blanks, lines
// of five characters, lines around the 255-character limit, the mark's key
// and NULs in them, the mark itself closing a record, and texts that reach
// their slots' limits.
TEST_F(CasLoadRefTest, TitleAndAbstractLinesComeOutAsParsedOneByOne) {
  std::string input;
  const auto line = [&input](const std::string& text) { input += text + "\r\n"; };
  // With their five leading columns the lines of a and b are exactly 255 characters long, the
  // second ending in a blank, and the line of c has 265. The length 11 keeps the NUL in the middle
  // and takes in the literal's closing NUL as well.
  const std::vector<std::string> texts = {
      "AB   Plain text.", "     continued  ", "      after column six", "     \tand a tab\t ", "     ",
      "AB   ", "     " + std::string(250, 'a'), "     " + std::string(249, 'b') + " ", "     " + std::string(260, 'c'),
      "     Yttrium oxide", std::string("     a\0NUL", 11), "TI   A title  ", "     Y", "     " + std::string(240, 'd')};
  // Together with the single pass below, the records hold 1, 13, 25 and 37 passes over the texts.
  // One pass brings well over 700 characters of abstract, so the 37 of the last record go far
  // beyond that slot's 10240.
  for (int record = 0; record < 4; ++record) {
    line(Start);
    for (int repeat = 0; repeat < 12 * record; ++repeat)  // the later records reach the slots' limits
      for (const std::string& text : texts) line(text);
    for (const std::string& text : texts) line(text);
    line("DT   J");
  }
  line("AB   The last one,");
  // This line closes the fourth record without a start line of its own. The texts written after it
  // form a fifth record, which has no document type.
  line("     and the mark: COPYRIGHT 1996 in an abstract line");
  for (const std::string& text : texts) line(text);
  std::vector<CasResult> results[2];
  for (const bool flushing : {false, true}) {
    MemoryStream stream(input);
    // The routine does nothing; that it is set at all is what selects the other way of reading.
    if (flushing) stream.Record().FlushRoutine = [](TextRecord*) -> std::uint16_t { return 0; };
    results[flushing] = ImportAll(stream);
  }
  // The loop below indexes both lists, so a difference in length has to end the test here.
  ASSERT_EQ(results[0].size(), results[1].size());
  for (std::size_t i = 0; i < results[0].size(); ++i) {
    EXPECT_EQ(results[0][i].status, results[1][i].status) << "call " << i;
    EXPECT_EQ(results[0][i].slots, results[1][i].slots) << "call " << i;
  }
  // Four records begin with start lines and the fifth with the mark inside the abstract line.
  ASSERT_EQ(results[0].size(), 5u);
  EXPECT_EQ(results[0][4].status, LoadLast);
  // The slots were filled to within one line of their limits, where every
  // line is parsed on its own.
  EXPECT_GT(results[0][3][Abstract].size(), 10240u - 256u);
  // The margin of 256 leaves room for one whole line, so the title must hold more than 768
  // characters.
  EXPECT_GT(results[0][3][Title].size(), 1024u - 256u);
}

// A caller may keep the record and slot pointers between calls, since the second import fills the
// same memory. The raw pointers are compared here because a snapshot would lose the addresses.
TEST_F(CasLoadRefTest, TheRecordAndItsSlotsStayInPlace) {
  MemoryStream stream(Lines({Start, "TI   One", "AU   A", "DT   J", Start, "DT   J"}));
  const auto* first = LoadRef(7, &stream.Record(), NoSettings);
  std::vector<char*> slots;
  for (int k = 1; k <= CasSlotCount; ++k) slots.push_back(first->Slot(k));
  const auto* second = LoadRef(7, &stream.Record(), NoSettings);
  EXPECT_EQ(first, second);
  for (int k = 1; k <= CasSlotCount; ++k) EXPECT_EQ(second->Slot(k), slots[k - 1]);
  // The second record has neither title nor authors. "One" must be cleared and "A" replaced by the
  // default, not left over from the first record.
  EXPECT_STREQ(second->Slot(Title), "");
  EXPECT_STREQ(second->Slot(Authors), "Unknown!");
}

// Only the first heap request is made to fail, yet all three calls answer LoadNone and show the
// box, so the failure outlasts the call in which it happened.
TEST_F(CasLoadRefTest, OutOfMemoryShowsItsBoxOnEveryCall) {
  platform::HeapFailNth(1);
  MemoryStream stream(Lines({Start, "DT   J"}));
  for (int call = 0; call < 3; ++call) EXPECT_EQ(Call(stream).status, LoadNone);
  // The count covers all three calls together.
  EXPECT_EQ(platform::GetHeapStats().requests, 14u);
  // Without its buffers the filter must not read, so the stream is still at its start.
  EXPECT_EQ(stream.Consumed(), 0u);
  ASSERT_EQ(frontEnd_.Shown().size(), 3u);
  for (const auto& box : frontEnd_.Shown()) {
    EXPECT_EQ(box.caption, "Out of memory!");
    EXPECT_EQ(box.text, "Close som applications\r\n         and try again!");
    EXPECT_EQ(box.style, platform::MB_OK | platform::MB_ICONEXCLAMATION);
    EXPECT_EQ(box.owner, 7);
  }
}

// Two cut references, the second with an author, and one that fits.
const std::string TwoTruncated = Lines({Start, "PY   " + std::string(25, '9'), "DT   J", Start,
                                        "PY   " + std::string(25, '9'), "AU   Smith, J.", "DT   J", Start,
                                        "PY   1995", "DT   J"});

// The 25 nines do not fit the year slot. The box shows the authors slot, which holds "Unknown!"
// for the first reference because it has no AU line. The third reference fits and raises no box,
// hence two boxes for three references.
TEST_F(CasLoadRefTest, TheTruncationAlertShowsTheAuthors) {
  CasOptions = OptTruncationAlert;
  MemoryStream stream(TwoTruncated);
  ImportAll(stream);
  ASSERT_EQ(frontEnd_.Shown().size(), 2u);
  EXPECT_EQ(frontEnd_.Shown()[0].text, "Unknown!");
  EXPECT_EQ(frontEnd_.Shown()[1].text, "Smith, J.");
  EXPECT_EQ(frontEnd_.Shown()[1].caption, "Reference has been truncated!");
  EXPECT_EQ(frontEnd_.Shown()[1].style, platform::MB_OK | platform::MB_ICONEXCLAMATION);
  // The flag must not stay set once a reference that fits has been imported.
  EXPECT_FALSE(Truncated);
}

// The same cut references pass silently when the option is off, so truncation alone raises no box.
TEST_F(CasLoadRefTest, WithoutTheTruncationAlertNoBoxIsShown) {
  MemoryStream quiet(TwoTruncated);
  ImportAll(quiet);
  EXPECT_TRUE(frontEnd_.Shown().empty());
}

// The script is kept at file scope because the dialog function receives nothing but a window
// handle. A case may list at most eight answers.
int Answers[8];
int AnswerCount;
// AnswerCount is both the position in the script and the number of times the filter has asked,
// which the test compares at the end.
int Scripted(platform::WindowHandle) { return Answers[AnswerCount++]; }

struct SelectCase {
  const char* name;
  std::vector<int> answers;
  std::vector<std::pair<int, std::string>> calls;  // status and title
};

// Cases print as their names in the test list.
void PrintTo(const SelectCase& c, std::ostream* os) { *os << c.name; }

// Answer 6 imports the record, 7 goes on to the next, 2 stops and 0 leaves the earlier decision in
// force. With {7, 6, 6} the first call asks twice, skips "One" and returns "Two"; the second call
// asks once and returns "Three". A call that runs out of records or is stopped answers LoadNone
// with an empty title.
const SelectCase SelectCases[] = {
    {"NextOnEveryRecord", {7, 7, 7}, {{LoadNone, ""}}},
    {"ImportTheSecond", {7, 6, 6}, {{LoadMore, "Two "}, {LoadLast, "Three "}}},
    {"Stop", {6, 2}, {{LoadMore, "One "}, {LoadNone, ""}}},
    {"StopOnTheLast", {6, 6, 2}, {{LoadMore, "One "}, {LoadMore, "Two "}, {LoadNone, ""}}},
    {"NotShownKeepsTheDecision", {6, 0, 6}, {{LoadMore, "One "}, {LoadMore, "Two "}, {LoadLast, "Three "}}},
};

class CasSelectTest : public CasLoadRefTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(CasSelectTest, SelectiveImportSkipsAndStops) {
  const SelectCase& c = GetParam();
  const std::string three = Lines({Start, "TI   One", "DT   J", Start, "TI   Two", "DT   J", Start, "TI   Three", "DT   J"});
  CasOptions = OptSelectiveImport;
  SelectDialog = Scripted;
  // The counter outlives a test in the same process, so each case has to rewind the script.
  AnswerCount = 0;
  std::copy(c.answers.begin(), c.answers.end(), Answers);
  MemoryStream stream(three);
  const std::vector<CasResult> results = ImportAll(stream);
  ASSERT_EQ(results.size(), c.calls.size());
  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].status, c.calls[i].first);
    EXPECT_EQ(results[i][Title], c.calls[i].second);
  }
  // Each record reached is asked about once. After a stop nothing more is asked: the case Stop
  // uses two answers for three records.
  EXPECT_EQ(AnswerCount, static_cast<int>(c.answers.size()));
}

INSTANTIATE_TEST_SUITE_P(Selections, CasSelectTest, ::testing::ValuesIn(SelectCases),
                         [](const ::testing::TestParamInfo<SelectCase>& testCase) { return testCase.param.name; });

// With the decision at true both records are imported. With false a single call passes over both
// and answers LoadNone, so only one status is collected. A new input does not reset the decision,
// which is why it can be set before the stream exists.
TEST_F(CasLoadRefTest, ADialogThatCannotBeShownLeavesTheDecisionAsItWas) {
  CasOptions = OptSelectiveImport;
  SelectDialog = [](platform::WindowHandle) { return -1; };
  for (bool accepted : {true, false}) {
    Accepted = accepted;
    MemoryStream stream(Lines({Start, "TI   One", "DT   J", Start, "TI   Two", "DT   J"}));
    std::vector<int> statuses;
    for (const CasResult& r : ImportAll(stream)) statuses.push_back(r.status);
    const std::vector<int> expected =
        accepted ? std::vector<int>{LoadMore, LoadLast} : std::vector<int>{LoadNone};
    EXPECT_EQ(statuses, expected) << accepted;
  }
}

TEST_F(CasLoadRefTest, ANewInputStartsAfresh) {
  MemoryStream abandoned(Lines({Start, "TI   One", "DT   B", Start, "TI   Two", "DT   B"}));
  EXPECT_EQ(Call(abandoned).status, LoadMore);  // its second start line is kept
  StopRequested = true;
  // Each line tests one leftover. If the kept start line were still in force, "Stray" would land
  // in the title, and a type B carried over would split the source into the journal slot.
  MemoryStream next(Lines({"TI   Stray", Start, "TI   Fresh", "SO   Zeolites, 3, 4"}));
  const CasResult r = Call(next);
  EXPECT_EQ(r.status, LoadLast);
  EXPECT_EQ(r[Title], "Fresh ");
  EXPECT_EQ(r[Journal], "") << "no document type carried over";
  // The first call on another input clears a stop request made during the one before.
  EXPECT_FALSE(StopRequested);
}

// Two records are still unread when the stop is requested, yet both later calls answer LoadNone,
// because only a new input lifts the stop.
TEST_F(CasLoadRefTest, StopHoldsWithinOneInput) {
  MemoryStream stream(Lines({Start, "TI   One", "DT   J", Start, "TI   Two", "DT   J", Start, "DT   J"}));
  EXPECT_EQ(Call(stream).status, LoadMore);
  StopRequested = true;
  EXPECT_EQ(Call(stream).status, LoadNone);
  EXPECT_EQ(Call(stream).status, LoadNone);
}

// The second start line has already been read when the options change, so rereading them must not
// drop it. Both records are of type J, but only under the word 2 does the keywords slot receive
// "Journal".
TEST_F(CasLoadRefTest, OptionsChangedBetweenCallsLoseNoRecord) {
  const TempDir temp("cas-loadref");
  const std::string& dir = temp.Path();
  const std::string ini = dir + "/refimport.ini";
  WriteFile(ini, "[CA]\r\nOpts=0\r\n");
  MemoryStream stream(Lines({Start, "TI   One", "DT   J", Start, "TI   Two", "DT   J"}));
  const CasResult first = Call(stream, ini.c_str());
  EXPECT_EQ(first[Keywords], "");
  WriteFile(ini, "[CA]\r\nOpts=2\r\n");
  RunOptions(7, ini.c_str());
  const CasResult second = Call(stream, ini.c_str());
  EXPECT_EQ(second.status, LoadLast);
  EXPECT_EQ(second[Title], "Two ");
  EXPECT_EQ(second[Keywords], "Journal");
  // LoadRef takes the flag back after rereading the settings, so later calls do not read them
  // again for the same change.
  EXPECT_FALSE(OptionsChanged);
}

// EXPECT_EXIT runs each call in a child process, so the halt leaves the test itself running. The
// exit code is the error number, and the message pads it to three digits: 42 appears as 042.
TEST_F(CasLoadRefTest, AReadFailureIsTheRuntimeErrorStop) {
  MemoryStream closed(Lines({Start, "DT   J"}));
  closed.Record().Mode = ModeClosed;
  EXPECT_EXIT(Call(closed), ::testing::ExitedWithCode(104), "Runtime error 104 at [0-9A-F]{4}:[0-9A-F]{4}\\.");
  MemoryStream failing(Lines({Start, "TI   One", "DT   J"}), 7);
  // With blocks of 7 bytes the first refill succeeds and the second fails, so the error strikes in
  // the middle of reading.
  failing.FailAtRefill(2, 42);
  EXPECT_EXIT(Call(failing), ::testing::ExitedWithCode(42), "Runtime error 042 at");
}

}  // namespace
