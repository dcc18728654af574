// Finding BIDS (ISI) records and collecting their tagged lines.
#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/isi_harness.h"

namespace {

using Opt = std::optional<std::string>;

// Builds short downloads in memory and loads them to see where a record begins and ends, which
// slot a tagged line fills and what status each call reports. Most checks go through ImportOne or
// ImportAll, while two tests call LoadRef themselves because they need the shared record or a
// failing read. LoadMore tells the caller to call again; LoadLast and LoadNone end the loading. A
// second group of tests feeds in unusual bytes and very long lines.
class IsiReaderTest : public IsiTest {};

TEST_F(IsiReaderTest, LoadStatusOfEachWayARecordEnds) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<int> statuses;
  };
  // An empty line that is the last one gives LoadLast at once. With one more line behind it the
  // call reports LoadMore, and the next call then finds no record and answers LoadNone.
  const std::vector<Case> cases = {
      {"empty input", "", {LoadNone}},
      {"no record line", CrLf({"TI  X", "", "AU  Y"}), {LoadNone}},
      {"Record is the last line", CrLf({"junk", "Record 1"}), {LoadNone}},
      {"Record, one line, end", CrLf({"Record 1", "----"}), {LoadLast}},
      {"ended by an empty last line", CrLf({"Record 1", "-", "TI  A", ""}), {LoadLast}},
      {"one more empty line after it", CrLf({"Record 1", "-", "TI  A", "", ""}), {LoadMore, LoadNone}},
      {"ended by a single space", CrLf({"Record 1", "-", "TI  A", " ", "Record 2", "-", "TI  B", ""}),
       {LoadMore, LoadLast}},
      {"body runs into the end", CrLf({"Record 1", "-", "TI  A", "PY  1990"}), {LoadLast}},
  };
  for (const Case& c : cases) {
    std::vector<int> statuses;
    for (const IsiResult& r : ImportAll(c.input, 0)) statuses.push_back(r.status);
    EXPECT_EQ(statuses, c.statuses) << c.name;
  }
}

TEST_F(IsiReaderTest, NothingFoundLeavesEverySlotNull) {
  const IsiResult r = ImportOne(CrLf({"TI  Not in a record"}), 7);
  EXPECT_EQ(r.status, LoadNone);
  for (int k = 1; k <= IsiSlotCount; ++k) EXPECT_FALSE(r[k]) << "slot " << k;
}

TEST_F(IsiReaderTest, OnlyALineThatBeginsWithRecordStartsARecord) {
  for (const char* start : {" Record 1", "record 1", "The Record", "Recor"}) {
    EXPECT_EQ(ImportOne(CrLf({start, "-", "TI  A", ""})).status, LoadNone) << start;
  }
  EXPECT_EQ(ImportOne(CrLf({"Recordxyz", "-", "TI  A", ""}))[Title], Opt("A"));
}

TEST_F(IsiReaderTest, TheLineAfterRecordIsDiscardedEvenWhenTagged) {
  const IsiResult r = ImportOne(CrLf({"Record 1", "TI  Lost", "PY  1990", ""}));
  EXPECT_FALSE(r[Title]);
  EXPECT_EQ(r[Year], Opt("1990"));
}

TEST_F(IsiReaderTest, TagsFillTheirSlots) {
  const IsiResult r = ImportOne(CrLf({"Record 1", "-", "AU  A", "PY  1", "TI  T", "JN  J", "VO  V",
                                      "NO  N", "PG  P", "KP  K", "NA  A1", "DT  D", "AB  abstract",
                                      "SO  source", ""}));
  // The values stand in slot order, not in the order of the tags: NA goes to slot 11 and DT to 12,
  // slots 8 and 10 have no tag here, and AB and SO fill nothing.
  const std::vector<Opt> expected = {"A", "1", "T", "J", "V", "N", "P", std::nullopt, "K",
                                     std::nullopt, "A1", "D"};
  EXPECT_EQ(r.slots, expected);
  EXPECT_EQ(r.kind, KindArticle);
}

TEST_F(IsiReaderTest, FieldLinesAndContinuations) {
  struct Case {
    const char* name;
    std::string body;  // lines after "Record" and the skipped line
    int slot;
    Opt expected;
  };
  // The text begins at the fifth character whatever the third and fourth hold, so "TI: Colon"
  // gives Colon. A line with one space and text belongs to no field and also closes the one before
  // it, which is why the "    more" after " x" is not added to the title.
  const std::vector<Case> cases = {
      {"continuation joined by a space", CrLf({"TI  First", "    second"}), Title, "First second"},
      {"text starts at the fifth character", CrLf({"TI: Colon"}), Title, "Colon"},
      {"two lines of one tag", CrLf({"AU  A, B", "AU  C, D"}), Authors, "A, B C, D"},
      {"empty tag line", CrLf({"PY"}), Year, std::nullopt},
      {"tag line of four characters", CrLf({"PY  "}), Year, std::nullopt},
      {"blank continuation leaves a space", CrLf({"TI  Text", "  "}), Title, "Text "},
      {"unknown tag and its continuation", CrLf({"AB  Text", "    more", "TI  T"}), Title, "T"},
      {"continuation as first body line", CrLf({"    stray", "TI  T"}), Title, "T"},
      {"one space and text is ignored", CrLf({"TI  T", " x", "    more"}), Title, "T"},
      {"tags are case-sensitive", CrLf({"ti  lower", "TI  T"}), Title, "T"},
      {"join marks from the input become spaces", CrLf({"TI  a\x01" "b"}), Title, "a b"},
  };
  for (const Case& c : cases) {
    const IsiResult r = ImportOne("Record 1\r\n-\r\n" + c.body + "\r\n");
    EXPECT_EQ(r[c.slot], c.expected) << c.name;
  }
}

TEST_F(IsiReaderTest, AOneSpaceLineWithTextDoesNotEndTheRecord) {
  const IsiResult r = ImportOne(CrLf({"Record 1", "-", "TI  T", " x", "PY  1999", ""}));
  EXPECT_EQ(r[Year], Opt("1999"));
}

// A Record line inside a body does not start a new record. With no empty line or single space
// between the two, the second TI counts as another line of the same tag and is joined with a
// space.
TEST_F(IsiReaderTest, TwoRecordsWithoutASeparatorMerge) {
  const auto results = ImportAll(
      CrLf({"Record 1", "-", "TI  One", "Record 2", "-", "TI  Two", "PY  2000", ""}), 0);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0][Title], Opt("One Two"));
  EXPECT_EQ(results[0][Year], Opt("2000"));
}

TEST_F(IsiReaderTest, TheLastLineOfAnUnclosedBodyIsNotTaken) {
  const IsiResult r = ImportOne(std::string("Record 1\r\n-\r\nTI  T\r\nPY  1990"));
  EXPECT_EQ(r.status, LoadLast);
  EXPECT_EQ(r[Title], Opt("T"));
  EXPECT_FALSE(r[Year]);
}

TEST_F(IsiReaderTest, TheSameRecordComesBackWhateverTheBlockSize) {
  const std::string input = ReadFixture("isi/zeolites.isi");
  const auto expected = ImportAll(input, 7, 1024);
  ASSERT_EQ(expected.size(), 3u);
  for (std::size_t block : MemoryStream::BlockSizes) {
    const auto got = ImportAll(input, 7, block);
    ASSERT_EQ(got.size(), expected.size()) << block;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].status, expected[i].status) << block;
      EXPECT_EQ(got[i].slots, expected[i].slots) << block;
    }
  }
}

TEST_F(IsiReaderTest, EveryCallAnswersTheSameRecord) {
  IsiOptions = 0;
  IsiOptionsRead = true;
  MemoryStream stream(CrLf({"Record 1", "-", "TI  A", "", "Record 2", "-", "TI  B", ""}));
  const IsiRecord* first = LoadRef(stream.Record(), "");
  EXPECT_EQ(LoadRef(stream.Record(), ""), first);
  EXPECT_EQ(LoadRef(stream.Record(), ""), first);
  // The third call found nothing and rewrote the record that first still points to, so a caller
  // must copy what it needs before the next load.
  EXPECT_EQ(first->LoadStatus, LoadNone);
}

TEST_F(IsiReaderTest, AFieldPastTheCapacityIsCut) {
  std::string body = "TI  " + std::string(8000, 'a') + "\r\n";
  // Five continuations add 101 characters each, the joining space included, for 8505 in all.
  for (int i = 0; i < 5; ++i) body += "    " + std::string(100, 'b') + "\r\n";
  const IsiResult r = ImportOne("Record 1\r\n-\r\n" + body + "\r\n");
  ASSERT_TRUE(r[Title]);
  EXPECT_EQ(r[Title]->size(), NulLineCapacity);
  EXPECT_EQ(r[Title]->substr(0, 8001), std::string(8000, 'a') + " ");
}

TEST_F(IsiReaderTest, AFailedReadEndsTheCallAsTheEndOfTheInput) {
  const std::string input = CrLf({"Record 1", "-", "TI  A", "", "Record 2", "-", "TI  B", ""});
  // With blocks of four bytes, refills 1 to 3 fall in the first record's opening lines, and refill
  // 8 covers bytes 29 to 32, the end of the Record 2 line, after the first record is complete.
  for (int failAt : {1, 2, 3, 8}) {
    // PendingIoError outlives a load, so each round clears what the last one left, and the test
    // clears it at the end for those that follow.
    PendingIoError = 0;
    IsiOptions = 0;
    IsiOptionsRead = true;
    MemoryStream stream(input, 4);
    stream.FailAtRefill(failAt, 100);
    std::vector<int> statuses;
    do {
      statuses.push_back(LoadRef(stream.Record(), "")->LoadStatus);
    } while (statuses.back() == LoadMore && statuses.size() < 10);
    EXPECT_NE(statuses.back(), LoadMore) << failAt;
    EXPECT_LT(statuses.size(), 3u) << failAt;
  }
  PendingIoError = 0;
}

}  // namespace

namespace {

class IsiHostileInputTest : public IsiTest {};

TEST_F(IsiHostileInputTest, OddBytesNeitherCrashNorLeak) {
  const std::string record = CrLf({"Record 1", "-", "TI  T", ""});
  struct Case {
    const char* name;
    std::string input;
    std::vector<int> statuses;
  };
  // The explicit length of 25 keeps the NULs inside the literal, which would otherwise end the
  // string at the first one. Ctrl-Z ends the input, so before the record line nothing is found,
  // and inside a record the lines read so far make the last one.
  const std::vector<Case> cases = {
      {"a 100 MB single line", std::string(100u << 20, 'R'), {LoadNone}},
      {"NUL bytes", std::string("Record\0 1\r\n-\r\nTI  a\0b\r\n\r\n", 25), {LoadLast}},
      {"only CRs", std::string(10000, '\r'), {LoadNone}},
      {"Ctrl-Z before a record", "\x1A" + record, {LoadNone}},
      {"Ctrl-Z inside a record", "Record 1\r\n-\r\nTI  T\x1Arest\r\n\r\n", {LoadLast}},
      {"a record line of 10000 characters, past the line buffer", "Record\r\n-\r\n" + std::string(10000, 'x') + "\r\n", {LoadLast}},
  };
  for (const Case& c : cases) {
    std::vector<int> statuses;
    for (const IsiResult& r : ImportAll(c.input, 7, 1024)) statuses.push_back(r.status);
    EXPECT_EQ(statuses, c.statuses) << c.name;
  }
  // A NUL ends the field's text, so the b behind it is lost.
  EXPECT_EQ(ImportOne(std::string("Record\r\n-\r\nTI  a\0b\r\n\r\n", 22))[Title], Opt("a"));
}

}  // namespace
