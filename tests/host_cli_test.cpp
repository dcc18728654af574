// refimport's handling of its command line and of files it cannot read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The search resumes one character after the last match, so overlapping matches count too: "aa"
// occurs twice in "aaa".
long Count(const std::string& text, const std::string& what) {
  long n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(RefimportCli, AFileThatCannotBeOpenedIsNamedAndPrintsNothing) {
  const std::string ini = TempSettings("");
  const RunResult r = RunRefimport({"--filter", "isi", "--settings", ini, "/nonexistent/refs.isi"});
  // The checks are EXPECT, not ASSERT, so that a failed one still lets the test go on to remove
  // its settings file.
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("/nonexistent/refs.isi"), std::string::npos) << r.err;
  std::remove(ini.c_str());
}

TEST(RefimportCli, TheFilterIsChosenByTheFilesPatternWithoutRegardToCase) {
  const std::string ini = TempSettings("");
  const fs::path upper = fs::temp_directory_path() / "REFIMPORT-CASE.ISI";
  // The copy has a fixed name in the shared temporary directory. Without overwrite_existing, a
  // copy left by an interrupted run would make copy_file throw.
  fs::copy_file(FixturePath("isi/zeolites.isi"), upper, fs::copy_options::overwrite_existing);
  const RunResult r = RunRefimport({"--settings", ini, "--format", "raw", upper.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, ReadFixture("isi/zeolites.raw.jsonl"));

  // The .jsonl name fits no filter's pattern and the content settles nothing either, so the run
  // fails with 1 and points to --filter.
  const RunResult unknown = RunRefimport({"--settings", ini, FixturePath("isi/zeolites.raw.jsonl")});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("--filter"), std::string::npos) << unknown.err;
  fs::remove(upper);
  std::remove(ini.c_str());
}

TEST(RefimportCli, StandardInputIsReadAsDash) {
  const std::string ini = TempSettings("");
  // The second argument of RunRefimport names the file that becomes the program's standard input.
  const RunResult r =
      RunRefimport({"--filter", "isi", "--settings", ini, "--format", "raw", "-"}, FixturePath("isi/zeolites.isi"));
  EXPECT_EQ(r.out, ReadFixture("isi/zeolites.raw.jsonl"));
  std::remove(ini.c_str());
}

// Nothing of one input carries over to the next: each starts on a load of
// its own that no LOADREF has touched, and on no more than one load.
TEST(RefimportCli, EachInputIsImportedByOneFreshLoadOfItsFilter) {
  const std::string ini = TempSettings("");
  const std::string input = FixturePath("isi/zeolites.isi");
  const RunResult r = RunRefimport({"--settings", ini, "--filter", COUNT_PLUGIN, "--format", "raw", input, input, input});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> firstSlots;
  // The mark ends with the quote that opens the first slot, so at + mark.size() is the first
  // character of that slot's text.
  const std::string mark = "\"slots\":[\"";
  for (std::size_t at = r.out.find(mark); at != std::string::npos; at = r.out.find(mark, at + 1)) {
    const std::size_t start = at + mark.size();
    // The slot runs up to the next quote. That is enough because the texts expected here hold no
    // quotes of their own.
    firstSlots.push_back(r.out.substr(start, r.out.find('"', start) - start));
  }
  // A load used again for the second input would show as "load 1, call 2", and a load made but not
  // used would leave a gap in the load numbers.
  EXPECT_EQ(firstSlots, (std::vector<std::string>{"load 1, call 1", "load 2, call 1", "load 3, call 1"})) << r.out;
  std::remove(ini.c_str());
}

// Status 2 stands for a wrong command line, while an input that cannot be imported gives 1, as in
// the tests around this one.
TEST(RefimportCli, UsageErrorsExitWithTwo) {
  EXPECT_EQ(RunRefimport({"--no-such-option"}).status, 2);
  EXPECT_EQ(RunRefimport({"--format", "nonsense", "x.isi"}).status, 2);
}

// Each usage error is one line of refimport's own, naming what is wrong.
TEST(RefimportCli, UsageErrorsAreRefimportsOwnMessages) {
  // Each row pairs a command line with a piece of the message it must produce. The rows cover an
  // unknown option, an option without its value, a subcommand lacking its filter or given an extra
  // argument, and two ways of naming no known format.
  const struct {
    std::vector<std::string> args;
    const char* names;
  } cases[] = {
      {{"--no-such-option", "x.isi"}, "unknown option or argument --no-such-option"},
      {{"-f"}, "--format"},
      {{"options"}, "--filter"},
      {{"filters", "--x"}, "--x"},
      {{"--format", "nonsense", "x.isi"}, "'nonsense' is not a format; the formats are text, ris, bibtex, csl-json, raw"},
      {{"-o", "refs.xyz", "x.isi"}, "the ending .xyz names no format; give --format (text, ris, bibtex, csl-json, raw)"},
  };
  for (const auto& c : cases) {
    const RunResult r = RunRefimport(c.args);
    EXPECT_EQ(r.status, 2) << c.args[0];
    EXPECT_TRUE(r.err.starts_with("refimport: ")) << r.err;
    EXPECT_NE(r.err.find(c.names), std::string::npos) << r.err;
    // The first line break must also be the last character. For an empty text both sides would be
    // npos and compare equal, so it is the prefix check above that demands a message at all.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line:\n" << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(RefimportCli, AnUnknownKeyNameIsAUsageErrorThatListsTheNames) {
  const std::string ini = TempSettings("");
  // Key names are case-sensitive and separated by blanks, not commas, hence "enter" and
  // "Enter,Enter" fail. The last list starts with two good keys, which must have no effect when a
  // later one is wrong.
  for (const std::string keys : {"Foo", "enter", "Enter,Enter", "u Tab Foo Enter"}) {
    const RunResult r = RunRefimport({"options", "--filter", "isi", "--settings", ini, "--keys", keys});
    EXPECT_EQ(r.status, 2) << keys;
    EXPECT_TRUE(r.err.starts_with("refimport: --keys: '")) << r.err;
    EXPECT_NE(r.err.find("Enter, Escape, Tab, Shift+Tab, Space, Close, or one character"), std::string::npos) << r.err;
  }
  // The settings file is shared by all four runs and began empty, so one options dialog that got
  // as far as storing would show here.
  EXPECT_EQ(ReadFile(ini), "") << "nothing was stored";
  // The counterpart to the refusals: a letter with Alt and a named key with Shift are both
  // accepted, and the dialog ends normally.
  const RunResult known = RunRefimport({"options", "--filter", "isi", "--settings", ini, "--keys", "Alt+u Shift+Tab Enter"});
  EXPECT_EQ(known.status, 0) << known.err;
  std::remove(ini.c_str());
}

// The first run proves that the note does appear without -q. Otherwise the empty standard error
// expected below would prove nothing.
TEST(RefimportCli, QuietSilencesTheNoteOfADialogAnsweredWithoutAPerson) {
  const std::string ini = TempSettings("");
  const RunResult noted = RunRefimport({"options", "--filter", "isi", "--settings", ini});
  EXPECT_EQ(noted.status, 0) << noted.err;
  EXPECT_NE(noted.err.find("[BIDS Import options] (dialog answered Enter)"), std::string::npos) << noted.err;
  // The quiet option must work both after the subcommand and before it.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"options", "-q", "--filter", "isi"},
                                              std::vector<std::string>{"-q", "options", "--filter", "isi"}}) {
    std::vector<std::string> withIni = args;
    withIni.insert(withIni.end(), {"--settings", ini});
    const RunResult quiet = RunRefimport(withIni);
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
  }
  std::remove(ini.c_str());
}

TEST(RefimportCli, FormatsListsEachFormatWithItsEndings) {
  const RunResult r = RunRefimport({"formats"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The blank after each ending is part of the match, so ".json " cannot be satisfied by the
  // .jsonl line.
  for (const char* line : {"text      .txt ", "ris       .ris ", "bibtex    .bib ", "csl-json  .json ", "raw       .jsonl "})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << " in\n" << r.out;
  // Five line breaks for five formats: a heading, a blank line or a new format changes the count,
  // and a new format also needs a row above.
  EXPECT_EQ(Count(r.out, "\n"), 5) << r.out;
}

TEST(RefimportCli, FiltersListsBothPlugins) {
  const RunResult r = RunRefimport({"filters"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("BIDS (ISI) Download format"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("*.ISI"), std::string::npos) << r.out;
}

}  // namespace

namespace {

std::string Example(const std::string& name) { return std::string(EXAMPLES_DIR) + "/" + name; }

// Names of the files in the directory that start with the prefix.
std::vector<std::string> FilesStartingWith(const fs::path& dir, const std::string& prefix) {
  // The names come in whatever order the directory gives them. The callers compare with a list of
  // one name, so they do not depend on it.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // A match anywhere in the name counts, so a temporary file with something before or after the
    // wanted name is listed as well.
    if (name.find(prefix) != std::string::npos) names.push_back(name);
  }
  return names;
}

// Gives a test its own empty settings file and its own directory. Googletest builds a new fixture
// object for each test, so neither is shared, and a test may count the files in dir_ without
// meeting those of another.
class RefimportRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ini_ = TempSettings("");
    dir_ = temp_.Path();
  }
  void TearDown() override { std::remove(ini_.c_str()); }
  std::string ini_;
  TempDir temp_{"refimport-cli"};
  fs::path dir_;
};

TEST_F(RefimportRun, SeveralInputsGoIntoOneOutputFileRenamedIntoPlace) {
  const std::string out = (dir_ / "refs.json").string();
  // One input is a named file and the other is the dash, fed from the second argument, so both
  // ways of reading end up in one output.
  const RunResult r = RunRefimport(
      {"--settings", ini_, "--filter", "isi", "-o", out, Example("zeolites.isi"), "-"}, Example("polymers.isi"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string json = ReadFile(out);
  EXPECT_TRUE(json.starts_with("[\n{") && json.ends_with("}\n]\n")) << "csl-json chosen by the ending";
  // Three references come from the file and three from standard input, so one array of six shows
  // that the second input was added and did not replace the first.
  EXPECT_EQ(Count(json, "{\"id\":"), 6);
  EXPECT_EQ(FilesStartingWith(dir_, "refs.json"), std::vector<std::string>{"refs.json"}) << "no temporary left";
  EXPECT_NE(r.err.find("zeolites.isi: 3 references, 0 skipped, 0 truncated\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("standard input: 3 references, 0 skipped, 0 truncated\n"), std::string::npos) << r.err;
  // Standard error is captured here and is no terminal. A bar that redraws its line would betray
  // itself by a carriage return.
  EXPECT_EQ(r.err.find('\r'), std::string::npos) << "no progress bar when standard error is no terminal";
}

// The only input does not exist, so the run fails with nothing delivered. The old content must
// survive and no second file may stay beside it.
TEST_F(RefimportRun, AFailedRunLeavesTheOutputFileAsItWas) {
  const std::string out = (dir_ / "refs.bib").string();
  WriteFile(out, "old content\n");
  const RunResult r = RunRefimport({"--settings", ini_, "--filter", "isi", "-o", out, (dir_ / "missing.isi").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("missing.isi"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(out), "old content\n");
  EXPECT_EQ(FilesStartingWith(dir_, "refs.bib"), std::vector<std::string>{"refs.bib"});
}

TEST_F(RefimportRun, AFilterStopCompletesWhatWasDeliveredAndFails) {
  // The content does not matter, since the stop plug-in is named outright and delivers its two
  // references before it stops.
  const std::string input = (dir_ / "in.stop").string();
  WriteFile(input, "anything\n");
  // For each format, the text that must end the file: the closing of the last record and, for
  // csl-json, of the array around the records. Without it a reader of the format would find a file
  // broken off in the middle.
  for (const auto& [format, closing] : std::vector<std::pair<std::string, std::string>>{
           {"csl-json", "}\n]\n"}, {"bibtex", "}\n\n"}, {"ris", "ER  - \r\n\r\n"}}) {
    const std::string out = (dir_ / ("refs." + format)).string();
    const RunResult r = RunRefimport({"--settings", ini_, "--filter", STOP_PLUGIN, "-f", format, "-o", out, input});
    EXPECT_EQ(r.status, 203) << format;  // the stop's own code
    EXPECT_NE(r.err.find("in.stop: the filter stopped the run (code 203) after 2 references"), std::string::npos)
        << r.err;
    // Unlike a run that fails before any reference arrives, a stopped run does write its output
    // file, although the exit status is not 0.
    const std::string text = ReadFile(out);
    EXPECT_TRUE(text.ends_with(closing)) << format << ":\n" << text;
    // The two accented names show that the delivered text was converted and written as UTF-8
    // before the stop.
    EXPECT_NE(text.find("Müller"), std::string::npos) << text;
    EXPECT_NE(text.find("Dupré"), std::string::npos) << text;
  }
  // Standard output has no file to rename into place, yet the array must be closed there as well.
  const RunResult toStdout = RunRefimport({"--settings", ini_, "--filter", STOP_PLUGIN, "-f", "csl-json", input});
  EXPECT_EQ(toStdout.status, 203);
  EXPECT_TRUE(toStdout.out.ends_with("}\n]\n")) << toStdout.out;
}

TEST_F(RefimportRun, QuietPrintsNeitherSummaryNorBar) {
  const RunResult r = RunRefimport({"-q", "--settings", ini_, "-f", "ris", Example("zeolites.isi")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Count(r.out, "TY  - JOUR\r\n"), 3);
}

TEST_F(RefimportRun, RawStandardOutputHoldsOnlyTheJsonLines) {
  const RunResult r = RunRefimport({"--settings", ini_, "-f", "raw", FixturePath("isi/zeolites.isi")});
  // The comparison is byte for byte, so a summary line that strayed to standard output would break
  // it. The next check finds the summary on standard error.
  EXPECT_EQ(r.out, ReadFixture("isi/zeolites.raw.jsonl"));
  EXPECT_NE(r.err.find("3 references"), std::string::npos) << r.err;
}

TEST_F(RefimportRun, ANameNoFilterClaimsIsChosenByContent) {
  struct Case {
    const char* fixture;
    const char* expected;
    const char* format;
  };
  // The rows differ in more than the filter: one has LF line ends and another is UTF-8 with LF, so
  // recognising the content must not depend on CR LF or on one encoding.
  const std::vector<Case> cases = {{"isi/zeolites.isi", "isi/zeolites.raw.jsonl", "BIDS (ISI) Download format"},
                                   {"isi/lf-download.isi", "isi/lf-download.raw.jsonl", "BIDS (ISI) Download format"},
                                   {"cas/utf8-lf.CA", "cas/utf8-lf.raw.jsonl", "Chemical Abstracts format"}};
  for (const Case& c : cases) {
    // A .txt name is claimed by no filter's pattern, which forces the choice by content. The same
    // name serves every row, so the copy has to overwrite.
    const std::string download = (dir_ / "download.txt").string();
    fs::copy_file(FixturePath(c.fixture), download, fs::copy_options::overwrite_existing);
    const RunResult r = RunRefimport({"--settings", ini_, "-f", "raw", download});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, ReadFixture(c.expected)) << c.fixture;
    EXPECT_NE(r.err.find("download.txt: read as " + std::string(c.format) + " (chosen by content)\n"), std::string::npos)
        << r.err;
    // The note about the chosen filter is silenced by -q together with the summary.
    const RunResult quiet = RunRefimport({"-q", "--settings", ini_, "-f", "raw", download});
    EXPECT_EQ(quiet.err, "");
    // Standard input, with no FILE: the bytes looked at still reach the filter.
    const RunResult piped = RunRefimport({"--settings", ini_, "-f", "raw"}, FixturePath(c.fixture));
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, ReadFixture(c.expected)) << c.fixture;
    EXPECT_NE(piped.err.find("standard input: read as " + std::string(c.format)), std::string::npos) << piped.err;
  }
}

TEST_F(RefimportRun, ContentThatFitsNeitherFilterOrBothIsAnError) {
  const std::string neither = (dir_ / "neither.txt").string();
  WriteFile(neither, "COPYRIGHT\r\nnot a tag\r\nRecord 1\r\n");
  const std::string both = (dir_ / "both.txt").string();
  // Two good samples joined in one file. Picking either filter would silently lose the other's
  // records, so the program has to ask.
  WriteFile(both, ReadFixture("cas/sample.CA") + ReadFixture("isi/zeolites.isi"));
  for (const auto& [file, says] : std::vector<std::pair<std::string, std::string>>{
           {neither, "holds no CAS or BIDS (ISI) record"}, {both, "holds both CAS and BIDS (ISI) records"}}) {
    const RunResult r = RunRefimport({"--settings", ini_, "-f", "raw", file});
    EXPECT_EQ(r.status, 1) << file;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--filter cas or --filter isi"), std::string::npos) << r.err;
    // Naming a filter skips the look at the content. The status is not checked, because what the
    // CAS filter makes of such a file is not the point here.
    const RunResult chosen = RunRefimport({"--settings", ini_, "-f", "raw", "--filter", "cas", file});
    EXPECT_EQ(chosen.err.find("chosen by content"), std::string::npos) << chosen.err;
  }
}

TEST_F(RefimportRun, TheSummaryCountsReplacedCharacters) {
  const RunResult r = RunRefimport({"--settings", ini_, "-f", "raw", FixturePath("isi/utf8-bom.isi")});
  EXPECT_NE(r.err.find("utf8-bom.isi: 3 references, 0 skipped, 0 truncated, 3 characters replaced\n"),
            std::string::npos)
      << r.err;
  // An input with nothing replaced leaves the clause out altogether; it does not report 0
  // characters replaced.
  const RunResult none = RunRefimport({"--settings", ini_, "-f", "raw", FixturePath("isi/zeolites.isi")});
  EXPECT_EQ(none.err.find("replaced"), std::string::npos) << none.err;
}

TEST_F(RefimportRun, TheInputOptionsAreChecked) {
  const RunResult unknown = RunRefimport({"--settings", ini_, "--encoding", "no-such-set", Example("zeolites.isi")});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("no-such-set"), std::string::npos) << unknown.err;
  // A value that --line-ends does not know is a usage error, like the unknown encoding above.
  EXPECT_EQ(RunRefimport({"--settings", ini_, "--line-ends", "unix", Example("zeolites.isi")}).status, 2);
  // A UTF-8 download read as Windows-1252 reaches the filter byte for byte:
  // the two bytes of U+03B1 are two characters there (lower-cased by the filter).
  const RunResult bytes = RunRefimport(
      {"--settings", ini_, "-f", "raw", "--encoding", "windows-1252", FixturePath("isi/utf8-bom.isi")});
  // U+03B1 is CE B1 in UTF-8. Read as Windows-1252 these are U+00CE and U+00B1. Lower-casing turns
  // the first into U+00EE, and written as UTF-8 the pair becomes C3 AE C2 B1.
  EXPECT_NE(bytes.out.find("mesoporous \xC3\xAE\xC2\xB1-silica"), std::string::npos) << bytes.out;
}

TEST_F(RefimportRun, SkippedAndTruncatedReferencesAreCounted) {
  // ASSERT ends the test here with a clear message, so a plug-in that was not built does not show
  // up as a row of puzzling failures below.
  ASSERT_TRUE(fs::exists(std::string(BIN_DIR) + "/libcasfilter.so")) << "libcasfilter.so is not built";
  const std::string ini = TempSettings("[CA]\r\nOpts=16\r\n");  // the truncation alert on
  const RunResult r = RunRefimport({"--settings", ini, "-f", "ris", FixturePath("host/skip-and-truncate.CA")});
  std::remove(ini.c_str());
  EXPECT_EQ(r.status, 0) << r.err;
  // The two TY lines agree with the two references in the summary. The skipped record is counted
  // apart and writes nothing.
  EXPECT_EQ(Count(r.out, "TY  - "), 2) << r.out;
  EXPECT_NE(r.out.find("AU  - Brückner, Jörg"), std::string::npos) << "read on after the skipped record";
  EXPECT_NE(r.err.find("skip-and-truncate.CA: 2 references, 1 skipped, 1 truncated\n"), std::string::npos) << r.err;
}

TEST_F(RefimportRun, TheOutputFilesEndingChoosesTheFormatInAnyCase) {
  // The endings differ in case from the usual spelling, .json and .jsonl must be told apart, and a
  // name without an ending falls back to text.
  const struct {
    const char* file;
    const char* begins;
  } cases[] = {{"refs.RIS", "TY  - JOUR\r\n"}, {"refs.Bib", "@article{"}, {"refs.JSON", "[\n{\"id\":"},
               {"refs.jsonl", "{\"status\":0,"}, {"refs.TXT", "1. Article\n"}, {"refs", "1. Article\n"}};
  for (const auto& c : cases) {
    const std::string out = (dir_ / c.file).string();
    const RunResult r = RunRefimport({"-q", "--settings", ini_, "-o", out, Example("zeolites.isi")});
    EXPECT_EQ(r.status, 0) << c.file << ": " << r.err;
    EXPECT_TRUE(ReadFile(out).starts_with(c.begins)) << c.file << ":\n" << ReadFile(out);
  }
  const std::string unknown = (dir_ / "refs.xyz").string();
  const RunResult r = RunRefimport({"--settings", ini_, "-o", unknown, Example("zeolites.isi")});
  EXPECT_EQ(r.status, 2);
  // The ending is checked before the output is opened, so a refused name leaves no empty file
  // behind.
  EXPECT_FALSE(fs::exists(unknown));
  const RunResult chosen = RunRefimport({"-q", "--settings", ini_, "-f", "ris", "-o", unknown, Example("zeolites.isi")});
  EXPECT_EQ(chosen.status, 0) << chosen.err;
  EXPECT_TRUE(ReadFile(unknown).starts_with("TY  - JOUR")) << "--format decides";
}

// Next and Stop in the selective-import dialog decline records: what the user
// meant, so the run succeeds and the summary counts them.
TEST_F(RefimportRun, DecliningRecordsIsCountedAndIsNoFailure) {
  ASSERT_TRUE(fs::exists(std::string(BIN_DIR) + "/libcasfilter.so")) << "libcasfilter.so is not built";
  const std::string ini = TempSettings("[CA]\r\nOpts=1\r\n");  // selective import on
  // The input offers three records. In "n s" Next declines the first and Stop the second, and the
  // third is not counted: 2 declined. In "n Enter s" Enter imports the second, so 1 reference and
  // 2 declined. With nothing declined the clause is missing from the summary.
  const struct {
    const char* keys;
    long references;
    const char* summary;
  } cases[] = {
      {"n n n", 0, "three.CA: 0 references, 0 skipped, 0 truncated, 3 declined\n"},
      {"n s", 0, "three.CA: 0 references, 0 skipped, 0 truncated, 2 declined\n"},
      {"n Enter s", 1, "three.CA: 1 reference, 0 skipped, 0 truncated, 2 declined\n"},
      {"i i i", 3, "three.CA: 3 references, 0 skipped, 0 truncated\n"},
  };
  for (const auto& c : cases) {
    const RunResult r = RunRefimport({"--settings", ini, "--keys", c.keys, "-f", "ris", FixturePath("dialogs/three.CA")});
    EXPECT_EQ(r.status, 0) << c.keys << ": " << r.err;
    EXPECT_EQ(Count(r.out, "TY  - "), c.references) << c.keys;
    EXPECT_NE(r.err.find(c.summary), std::string::npos) << c.keys << ": " << r.err;
    // Zero references because the user said no must not be reported as an input without
    // references.
    EXPECT_EQ(r.err.find("holds no reference"), std::string::npos) << r.err;
  }
  const std::string out = (dir_ / "refs.bib").string();
  // With all three declined there is nothing to write. The file from before must stay, and the
  // message has to name it.
  WriteFile(out, "old content\n");
  const RunResult r = RunRefimport({"--settings", ini, "--keys", "n n n", "-o", out, FixturePath("dialogs/three.CA")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("no reference was imported; " + out + " is left as it was"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(out), "old content\n");
  std::remove(ini.c_str());
}

// The CAS filter checks its own file when it is loaded; No to its report
// halts the run, which is no success.
TEST_F(RefimportRun, AHaltAfterTheIntegrityReportFails) {
  // The test works on a copy. The built plug-in itself is loaded by other tests and must keep its
  // bytes.
  const fs::path original = fs::path(BIN_DIR) / "libcasfilter.so";
  ASSERT_TRUE(fs::exists(original)) << "libcasfilter.so is not built";
  std::string bytes = ReadFile(original.string());
  // One letter of the format's name changes and the length stays the same, so the library still
  // loads and the difference is left for its own check to find.
  bytes[bytes.find("Chemical Abstracts format")] = 'X';
  const std::string changed = (dir_ / "libcasfilter.so").string();
  WriteFile(changed, bytes);
  // Importing and setting options both load the filter, so the halt has to stop either command.
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"-f", "ris", Example("catalysis.CA")}, std::vector<std::string>{"options"}}) {
    std::vector<std::string> args = command;
    args.insert(args.end(), {"--settings", ini_, "--filter", changed});
    const RunResult r = RunRefimport(args);  // No is the report's default answer
    EXPECT_EQ(r.status, 1) << command[0] << ": " << r.err;
    EXPECT_NE(r.err.find("Error 3 ($3) in casfilter.CheckIntegrity. Continue?"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("refimport: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("halted the run"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(RefimportHelp, NamesEveryOptionAndAgreesWithTheReadme) {
  const RunResult help = RunRefimport({"--help"});
  EXPECT_EQ(help.status, 0);
  // The README is looked up one level above the examples directory, so moving either breaks the
  // test.
  const std::string readme = ReadFile(std::string(EXAMPLES_DIR) + "/../README.md");
  for (const char* option : {"--format", "--output", "--filter", "--settings", "--keys", "--line-ends", "--encoding", "--quiet", "--version",
                             "--help", "filters", "options", "Examples:", "Exit status"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
    // Entries that start with a dash must be in the README too. The others, such as the headings,
    // are looked for in the help alone.
    if (option[0] == '-') {
      EXPECT_NE(readme.find(option), std::string::npos) << option << " is not in README.md";
    }
  }
  // The format names are sought inside backquotes, since a bare "text" or "raw" would match
  // ordinary prose.
  for (const std::string format : {"text", "ris", "bibtex", "csl-json", "raw"})
    EXPECT_NE(readme.find("`" + format + "`"), std::string::npos) << format << " is not in README.md";
  const RunResult version = RunRefimport({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("refimport ")) << version.out;
}

TEST(RefimportFilters, ListsEachPluginsNameAndPatterns) {
  const RunResult r = RunRefimport({"filters"});
  EXPECT_NE(r.out.find("isi: BIDS (ISI) Download format"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ISI text file (*.isi)"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("*.*"), std::string::npos) << "the catch-all chooses nothing:\n" << r.out;
  // Here a CAS plug-in that was not built is tolerated, and the ISI checks above still count.
  if (fs::exists(std::string(BIN_DIR) + "/libcasfilter.so")) {
    EXPECT_NE(r.out.find("cas: Chemical Abstracts format"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("*.TRN"), std::string::npos) << r.out;
  }
}

// ESC, BEL and C1 controls from a record (the truncation alert quotes its
// authors) and from a file's name reach standard error as visible escapes;
// the listing on standard output, a file here, keeps the record's bytes.
TEST_F(RefimportRun, ControlCharactersReachStandardErrorOnlyAsEscapes) {
  // The file name itself carries an escape sequence that a terminal would obey by changing its
  // colour, so names need escaping as much as record text does.
  const std::string input = (dir_ / "in\x1b[31m.CA").string();
  // The overlong year sets off the truncation alert, which brings the author field to standard
  // error. The title literal is split after \x9d because a hex escape takes in all hex digits that
  // follow, and the 0 would become part of it.
  WriteFile(input,
            "L1   ANSWER 1 OF 1  CA  COPYRIGHT 1997 ACS\r\n"
            "TI   A title\x9d" "0;owned\x07\r\n"
            "AU   Smith, J\x1b]0;owned\x07\x9d\r\n"
            "SO   Chem. Mater., 9(4), 1001-05\r\n"
            "PY   1998, a year text longer than twenty characters\r\n"
            "DT   Journal\r\n");
  const std::string ini = TempSettings("[CA]\r\nOpts=16\r\n");  // the truncation alert on
  const RunResult r = RunRefimport({"--settings", ini, input});
  std::remove(ini.c_str());
  EXPECT_EQ(r.status, 0) << r.err;
  // Carriage return is in the list too: it could move the cursor back and let later text cover
  // what was printed.
  for (const char raw : {'\x1b', '\x07', '\x0d'}) EXPECT_EQ(r.err.find(raw), std::string::npos) << r.err;
  // The input byte 9D becomes U+009D, which is C2 9D in UTF-8, so the search is for the converted
  // pair.
  EXPECT_EQ(r.err.find("\xc2\x9d"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("[Reference has been truncated!] Smith, J\\x1b]0\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("owned\\x07\\u009d\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("in\\x1b[31m.CA: 1 reference,"), std::string::npos) << r.err;
  // The title's control character arrives converted to UTF-8 but not escaped, which shows that the
  // escaping belongs to standard error and not to the output format.
  EXPECT_NE(r.out.find("A title\xc2\x9d" "0;owned\n"), std::string::npos) << r.out;
}

}  // namespace
