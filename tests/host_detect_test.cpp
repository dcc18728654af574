// Choosing the filter by what a file holds, for names no filter claims.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "detect.h"
#include "support/fixtures.h"

namespace {

// Each case hands MatchContent a whole text and compares the kind of match. Fixture files come
// first, alone and joined, then short literals that each change one condition, so a failing case
// points at the rule that moved.
TEST(MatchContent, FindsTheRecordsOfEachFormat) {
  const std::string cas = ReadFixture("cas/sample.CA");
  const std::string stn = ReadFixture("cas/stn-sample.TRN");
  const std::string isi = ReadFixture("isi/zeolites.isi");
  struct Case {
    const char* name;
    std::string text;
    ContentMatch expected;
  };
  // An indented continuation between two tagged lines does not break a CAS match, but a single
  // tagged line followed by a blank one gives None. For ISI, a line has to stand between "Record
  // 1" and the tags: with "-----" there the text matches, without it the result is None.
  const std::vector<Case> cases = {
      {"CAS text file", cas, ContentMatch::Cas},
      {"STN transcript, bare CR", stn, ContentMatch::Cas},
      {"BIDS download", isi, ContentMatch::Isi},
      {"BIDS download, bare CR", ReadFixture("isi/bare-cr.isi"), ContentMatch::Isi},
      {"both", cas + isi, ContentMatch::Both},
      {"neither", ReadFixture("isi/zeolites.raw.jsonl"), ContentMatch::None},
      {"empty", "", ContentMatch::None},
      {"LF alone is no line end", ReadFixture("isi/lf-only.isi"), ContentMatch::None},
      {"COPYRIGHT then one tagged line only", "x COPYRIGHT 1996\r\nAN   1\r\n\r\nmore\r\n", ContentMatch::None},
      {"COPYRIGHT then untagged lines", "COPYRIGHT\r\nan   1\r\nTIx  2\r\n", ContentMatch::None},
      {"COPYRIGHT, tag, continuation, tag", "COPYRIGHT\r\nTI   a\r\n     b\r\nAU   c\r\n", ContentMatch::Cas},
      {"a tag with a digit", "COPYRIGHT\r\nL3   a\r\nAN   b\r\n", ContentMatch::Cas},
      {"Record with tags right after it", "Record 1\r\nTI  A\r\nAU  B\r\n", ContentMatch::None},
      {"Record, a line, then tags", "Record 1\r\n-----\r\nTI  A\r\nAU  B\r\n", ContentMatch::Isi},
      {"Record not at the line's start", " Record 1\r\n-\r\nTI  A\r\nAU  B\r\n", ContentMatch::None},
      {"nothing read after Ctrl-Z", "junk\r\n\x1A" "Record 1\r\n-\r\nTI  A\r\nAU  B\r\n", ContentMatch::None},
  };
  // EXPECT lets the remaining cases run after a mismatch, and the streamed name tells which one
  // failed.
  for (const Case& c : cases) EXPECT_EQ(MatchContent(c.text), c.expected) << c.name;
}

}  // namespace
