// The examples converted to each format and read back by readers that are
// not ours: bibutils' ris2xml for RIS, btparse (Text::BibTeX) for BibTeX,
// citeproc-js for CSL-JSON. The number of references, the names and their
// accented letters must survive.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "support/run.h"

namespace fs = std::filesystem;

namespace {

struct Examples {
  std::vector<std::string> files;
  long references = 0;             // as the filters deliver them (raw dump)
  std::vector<std::string> names;  // surnames that must come back, in UTF-8
  long editors = 0;
};

bool HaveCasFilter() { return fs::exists(std::string(BIN_DIR) + "/libcasfilter.so"); }

// The examples each available filter reads, with what the round trip must keep.
Examples LoadExamples(const std::string& ini) {
  Examples ex;
  for (const auto& entry : fs::directory_iterator(EXAMPLES_DIR)) {
    const std::string name = entry.path().string();
    const bool isi = entry.path().extension() == ".isi";
    if (isi || HaveCasFilter()) ex.files.push_back(name);
  }
  std::sort(ex.files.begin(), ex.files.end());
  std::vector<std::string> args = {"-q", "--settings", ini, "--format", "raw"};
  args.insert(args.end(), ex.files.begin(), ex.files.end());
  std::istringstream raw(RunRefimport(args).out);
  for (std::string line; std::getline(raw, line);)
    ex.references += line.starts_with("{\"status\":0") || line.starts_with("{\"status\":1");
  ex.names = {"Šimek", "Nakamura"};
  if (HaveCasFilter()) {
    for (const char* n : {"Müller", "Öhrström", "Weiß", "Žák", "Søgaard", "Brückner", "Ångström", "Weitkamp"})
      ex.names.push_back(n);
    ex.editors = 5;
  }
  return ex;
}

class RoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveCasFilter()) std::fprintf(stderr, "note: libcasfilter.so is not built yet; only the BIDS (ISI) examples\n");
    ini_ = TempSettings("");
    ex_ = LoadExamples(ini_);
    ASSERT_GT(ex_.references, 0);
  }
  void TearDown() override {
    std::remove(ini_.c_str());
    std::remove(out_.c_str());
  }

  // Converts every example into one file of the format; answers its path.
  std::string Convert(const std::string& format) {
    out_ = "/tmp/refimport-roundtrip-" + std::to_string(getpid()) + "." + format;
    std::vector<std::string> args = {"-q", "--settings", ini_, "--format", format, "-o", out_};
    args.insert(args.end(), ex_.files.begin(), ex_.files.end());
    const RunResult r = RunRefimport(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return out_;
  }

  void ExpectNames(const std::string& readBack) {
    for (const std::string& name : ex_.names) EXPECT_NE(readBack.find(name), std::string::npos) << name;
  }

  static long Count(const std::string& text, const std::string& what) {
    long n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  std::string ini_;
  std::string out_;
  Examples ex_;
};

TEST_F(RoundTrip, RisThroughBibutils) {
  if (!HaveProgram("ris2xml")) GTEST_SKIP() << "ris2xml (Debian package bibutils) is not installed; run scripts/bootstrap";
  const RunResult r = RunShell("ris2xml " + ShellQuote(Convert("ris")));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Count(r.out, "<mods ID="), ex_.references) << r.out;
  for (const std::string& name : ex_.names)
    EXPECT_NE(r.out.find("<namePart type=\"family\">" + name + "</namePart>"), std::string::npos) << name;
  EXPECT_EQ(Count(r.out, "type=\"text\">editor</roleTerm>"), ex_.editors) << r.out;
}

// Prints per entry: type, key, the surnames of the authors and of the editors.
constexpr const char* ReadBibtex = R"PERL(
use strict; use warnings; use Text::BibTeX;
my $file = Text::BibTeX::File->new($ARGV[0]) or die "cannot open $ARGV[0]\n";
my $bad = 0;
while (my $e = Text::BibTeX::Entry->new($file)) {
  if (!$e->parse_ok) { $bad++; next; }
  my @authors = map { join(' ', $_->part('last')) } $e->names('author');
  my @editors = map { join(' ', $_->part('last')) } $e->names('editor');
  print join("\t", $e->type, $e->key, join('|', @authors), join('|', @editors)), "\n";
}
exit($bad ? 1 : 0);
)PERL";

TEST_F(RoundTrip, BibtexThroughBtparse) {
  if (RunShell("perl -MText::BibTeX -e 1").status != 0)
    GTEST_SKIP() << "Text::BibTeX (Debian package libtext-bibtex-perl) is not installed; run scripts/bootstrap";
  const std::string script = "/tmp/refimport-readbib-" + std::to_string(getpid()) + ".pl";
  WriteFile(script, ReadBibtex);
  const RunResult r = RunShell("perl " + ShellQuote(script) + " " + ShellQuote(Convert("bibtex")));
  std::remove(script.c_str());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "") << "btparse warned";
  std::istringstream lines(r.out);
  std::set<std::string> keys;
  long entries = 0, editors = 0;
  for (std::string line; std::getline(lines, line); ++entries) {
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string f; std::getline(split, f, '\t');) fields.push_back(f);
    ASSERT_GE(fields.size(), 2u) << line;
    EXPECT_EQ(fields[1].find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"), std::string::npos) << fields[1];
    EXPECT_TRUE(keys.insert(fields[1]).second) << "key twice: " << fields[1];
    if (fields.size() == 4) editors += 1 + Count(fields[3], "|");
  }
  EXPECT_EQ(entries, ex_.references) << r.out;
  EXPECT_EQ(editors, ex_.editors) << r.out;
  ExpectNames(r.out);
}

TEST_F(RoundTrip, CslJsonThroughCiteproc) {
  if (!HaveProgram("node")) GTEST_SKIP() << "node is not installed; run scripts/bootstrap";
  if (!fs::exists(std::string(JS_DIR) + "/node_modules/citeproc"))
    GTEST_SKIP() << "citeproc-js is not installed; run npm ci --prefix tests/js (scripts/bootstrap does)";
  const RunResult r = RunShell("node " + ShellQuote(std::string(JS_DIR) + "/render.js") + " " +
                               ShellQuote(Convert("csl-json")));
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string count;
  std::getline(lines, count);
  EXPECT_EQ(count, std::to_string(ex_.references));
  long rendered = 0;
  for (std::string line; std::getline(lines, line);) rendered += !line.empty();
  EXPECT_EQ(rendered, ex_.references) << r.out;
  ExpectNames(r.out);
}

}  // namespace
