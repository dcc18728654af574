// refimport's handling of its command line and of files it cannot read.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/run.h"

namespace fs = std::filesystem;

namespace {

TEST(RefimportCli, AFileThatCannotBeOpenedIsNamedAndPrintsNothing) {
  const std::string ini = TempSettings("");
  const RunResult r = RunRefimport({"--filter", "isi", "--settings", ini, "/nonexistent/refs.isi"});
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("/nonexistent/refs.isi"), std::string::npos) << r.err;
  std::remove(ini.c_str());
}

TEST(RefimportCli, TheFilterIsChosenByTheFilesPatternWithoutRegardToCase) {
  const std::string ini = TempSettings("");
  const fs::path upper = fs::temp_directory_path() / "REFIMPORT-CASE.ISI";
  fs::copy_file(FixturePath("isi/zeolites.isi"), upper, fs::copy_options::overwrite_existing);
  const RunResult r = RunRefimport({"--settings", ini, "--format", "raw", upper.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, ReadFixture("isi/zeolites.raw.jsonl"));

  const RunResult unknown = RunRefimport({"--settings", ini, FixturePath("isi/zeolites.raw.jsonl")});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("--filter"), std::string::npos) << unknown.err;
  fs::remove(upper);
  std::remove(ini.c_str());
}

TEST(RefimportCli, StandardInputIsReadAsDash) {
  const std::string ini = TempSettings("");
  const RunResult r =
      RunRefimport({"--filter", "isi", "--settings", ini, "--format", "raw", "-"}, FixturePath("isi/zeolites.isi"));
  EXPECT_EQ(r.out, ReadFixture("isi/zeolites.raw.jsonl"));
  std::remove(ini.c_str());
}

TEST(RefimportCli, UsageErrorsExitWithTwo) {
  EXPECT_EQ(RunRefimport({"--no-such-option"}).status, 2);
  EXPECT_EQ(RunRefimport({"--format", "nonsense", "x.isi"}).status, 2);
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

long Count(const std::string& text, const std::string& what) {
  long n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Names of the files in the directory that start with the prefix.
std::vector<std::string> FilesStartingWith(const fs::path& dir, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.find(prefix) != std::string::npos) names.push_back(name);
  }
  return names;
}

class RefimportRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ini_ = TempSettings("");
    dir_ = fs::temp_directory_path() / ("refimport-cli-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    std::remove(ini_.c_str());
  }
  std::string ini_;
  fs::path dir_;
};

TEST_F(RefimportRun, SeveralInputsGoIntoOneOutputFileRenamedIntoPlace) {
  const std::string out = (dir_ / "refs.json").string();
  const RunResult r = RunRefimport(
      {"--settings", ini_, "--filter", "isi", "-o", out, Example("zeolites.isi"), "-"}, Example("polymers.isi"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string json = ReadFile(out);
  EXPECT_TRUE(json.starts_with("[\n{") && json.ends_with("}\n]\n")) << "csl-json chosen by the ending";
  EXPECT_EQ(Count(json, "{\"id\":"), 6);
  EXPECT_EQ(FilesStartingWith(dir_, "refs.json"), std::vector<std::string>{"refs.json"}) << "no temporary left";
  EXPECT_NE(r.err.find("zeolites.isi: 3 references, 0 skipped, 0 truncated\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("standard input: 3 references, 0 skipped, 0 truncated\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\r'), std::string::npos) << "no progress bar when standard error is no terminal";
}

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
  const std::string input = (dir_ / "in.stop").string();
  WriteFile(input, "anything\n");
  for (const auto& [format, closing] : std::vector<std::pair<std::string, std::string>>{
           {"csl-json", "}\n]\n"}, {"bibtex", "}\n\n"}, {"ris", "ER  - \r\n\r\n"}}) {
    const std::string out = (dir_ / ("refs." + format)).string();
    const RunResult r = RunRefimport({"--settings", ini_, "--filter", STOP_PLUGIN, "-f", format, "-o", out, input});
    EXPECT_EQ(r.status, 203) << format;  // the stop's own code
    EXPECT_NE(r.err.find("in.stop: the filter stopped the run (code 203) after 2 references"), std::string::npos)
        << r.err;
    const std::string text = ReadFile(out);
    EXPECT_TRUE(text.ends_with(closing)) << format << ":\n" << text;
    EXPECT_NE(text.find("Müller"), std::string::npos) << text;
    EXPECT_NE(text.find("Dupré"), std::string::npos) << text;
  }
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
  EXPECT_EQ(r.out, ReadFixture("isi/zeolites.raw.jsonl"));
  EXPECT_NE(r.err.find("3 references"), std::string::npos) << r.err;
}

TEST_F(RefimportRun, SkippedAndTruncatedReferencesAreCounted) {
  if (!fs::exists(std::string(BIN_DIR) + "/libcasfilter.so")) GTEST_SKIP() << "libcasfilter.so is not built yet";
  const std::string ini = TempSettings("[CA]\r\nOpts=16\r\n");  // the truncation alert on
  const RunResult r = RunRefimport({"--settings", ini, "-f", "ris", FixturePath("host/skip-and-truncate.CA")});
  std::remove(ini.c_str());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Count(r.out, "TY  - "), 2) << r.out;
  EXPECT_NE(r.out.find("AU  - Brückner, Jörg"), std::string::npos) << "read on after the skipped record";
  EXPECT_NE(r.err.find("skip-and-truncate.CA: 2 references, 1 skipped, 1 truncated\n"), std::string::npos) << r.err;
}

TEST(RefimportHelp, NamesEveryOptionAndAgreesWithTheReadme) {
  const RunResult help = RunRefimport({"--help"});
  EXPECT_EQ(help.status, 0);
  const std::string readme = ReadFile(std::string(EXAMPLES_DIR) + "/../README.md");
  for (const char* option : {"--format", "--output", "--filter", "--settings", "--keys", "--quiet", "--version",
                             "--help", "filters", "options", "Examples:", "Exit status"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
    if (option[0] == '-') {
      EXPECT_NE(readme.find(option), std::string::npos) << option << " is not in README.md";
    }
  }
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
  if (fs::exists(std::string(BIN_DIR) + "/libcasfilter.so")) {
    EXPECT_NE(r.out.find("cas: Chemical Abstracts format"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("*.TRN"), std::string::npos) << r.out;
  }
}

// ESC, BEL and C1 controls from a record (the truncation alert quotes its
// authors) and from a file's name reach standard error as visible escapes;
// the listing on standard output, a file here, keeps the record's bytes.
TEST_F(RefimportRun, ControlCharactersReachStandardErrorOnlyAsEscapes) {
  const std::string input = (dir_ / "in\x1b[31m.CA").string();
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
  for (const char raw : {'\x1b', '\x07', '\x0d'}) EXPECT_EQ(r.err.find(raw), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("\xc2\x9d"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("[Reference has been truncated!] Smith, J\\x1b]0\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("owned\\x07\\u009d\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("in\\x1b[31m.CA: 1 references"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("A title\xc2\x9d" "0;owned\n"), std::string::npos) << r.out;
}

}  // namespace
