// The examples converted to each format and read back by readers that are
// not ours: bibutils' ris2xml, citation.js and astrocite for RIS; btparse
// (Text::BibTeX), biber and pandoc for BibTeX; citeproc-js and pandoc for
// CSL-JSON. The number of references, the names and their accented letters
// must survive. The writer cases (tests/fixtures/host/writers.*: names with
// suffixes or no family, titles with inner capitals, braces, short end pages,
// years that are no four digits, clashing keys) must come back as each reader
// is known to take them.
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
  std::string editorName;          // one of them, that of an editor only
  long editors = 0;
};

std::vector<std::string> WriterCases() {
  return {std::string(FIXTURE_DIR) + "/host/writers.CA", std::string(FIXTURE_DIR) + "/host/writers.isi"};
}

// The lines of a text, without the last line end.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The tab-separated fields of a line, empty ones included.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    fields.push_back(line.substr(start, tab - start));
  fields.push_back(line.substr(start));
  return fields;
}

// The references the filters deliver from the files (from the raw dump).
long CountReferences(const std::string& ini, const std::vector<std::string>& files) {
  std::vector<std::string> args = {"-q", "--settings", ini, "--format", "raw"};
  args.insert(args.end(), files.begin(), files.end());
  long n = 0;
  for (const std::string& line : Lines(RunRefimport(args).out))
    n += line.starts_with("{\"status\":0") || line.starts_with("{\"status\":1");
  return n;
}

// The examples, with what the round trip must keep.
Examples LoadExamples(const std::string& ini) {
  Examples ex;
  for (const auto& entry : fs::directory_iterator(EXAMPLES_DIR)) ex.files.push_back(entry.path().string());
  std::sort(ex.files.begin(), ex.files.end());
  ex.references = CountReferences(ini, ex.files);
  ex.names = {"Šimek", "Nakamura", "Müller", "Öhrström", "Weiß", "Žák", "Søgaard", "Brückner", "Ångström", "Weitkamp"};
  ex.editorName = "Weitkamp";
  ex.editors = 5;
  return ex;
}

class RoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(std::string(BIN_DIR) + "/libcasfilter.so"));
    ini_ = TempSettings("");
    ex_ = LoadExamples(ini_);
    ASSERT_GT(ex_.references, 0);
  }
  void TearDown() override {
    std::remove(ini_.c_str());
    for (const std::string& out : outs_) std::remove(out.c_str());
  }

  // Converts every example (or the files given) into one file of the
  // format; answers its path.
  std::string Convert(const std::string& format, const std::vector<std::string>& files = {}) {
    const std::string out =
        "/tmp/refimport-roundtrip-" + std::to_string(getpid()) + "-" + std::to_string(outs_.size()) + "." + format;
    outs_.push_back(out);
    std::vector<std::string> args = {"-q", "--settings", ini_, "--format", format, "-o", out};
    const std::vector<std::string>& inputs = files.empty() ? ex_.files : files;
    args.insert(args.end(), inputs.begin(), inputs.end());
    const RunResult r = RunRefimport(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return out;
  }

  // The examples and the writer cases in one file of the format.
  std::string ConvertAll(const std::string& format) {
    std::vector<std::string> files = ex_.files;
    for (const std::string& f : WriterCases()) files.push_back(f);
    return Convert(format, files);
  }

  void ExpectNames(const std::string& readBack, bool editors = true) {
    for (const std::string& name : ex_.names) {
      if (!editors && name == ex_.editorName) continue;
      EXPECT_NE(readBack.find(name), std::string::npos) << name;
    }
  }

  static long Count(const std::string& text, const std::string& what) {
    long n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  std::string ini_;
  std::vector<std::string> outs_;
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

  // ris2xml takes ED as the editors, the whole end page, PY's year and N1
  // as a note; it reads T2 of a chapter as a series' short title.
  const RunResult cases = RunShell("ris2xml " + ShellQuote(Convert("ris", WriterCases())));
  ASSERT_EQ(cases.status, 0) << cases.err;
  EXPECT_EQ(Count(cases.out, "<mods ID="), 7) << cases.out;
  EXPECT_EQ(Count(cases.out, "type=\"text\">editor</roleTerm>"), 5) << cases.out;
  EXPECT_EQ(Count(cases.out, "<namePart>Anonymous</namePart>"), 2) << cases.out;
  for (const char* end : {"225", "1009", "105", "1464", "1470", "225", "101"})
    EXPECT_NE(cases.out.find(std::string("<end>") + end + "</end>"), std::string::npos) << end;
  EXPECT_EQ(Count(cases.out, "<dateIssued>1995</dateIssued>"), 4) << cases.out;
  EXPECT_EQ(Count(cases.out, "<note>1995-1996</note>"), 2) << cases.out;
  EXPECT_EQ(Count(cases.out, "<note>1996 (Pub. 1997)</note>"), 1) << cases.out;
}

// What citation.js and astrocite make of each writer case (csl-lines.js's
// columns; the ids are the readers' own). Both read T2 as the book of a
// chapter and take M3 as a genre; citation.js reads no ED (its typed tables
// have A2 and A3, and none for GEN); astrocite reads "Family, Given, Suffix"
// as "Family, Suffix, Given".
const std::vector<std::string> CitationJsFromRis = {
    "-\tarticle-journal\t1995\tEXAFS study of TiO2-supported vanadia: a Hartree-Fock view of {V=O} sites\t"
    "J. Catal.\t214-225\tAnonymous; Smith/J./Jr. III; Smith/John/Jr.; Weiß/Klaus\t\t1995-1996\t",
    "-\tarticle-journal\t1995\tEXAFS of vanadia on silica\tJ. Catal.\t1002-1009\tAnonymous; Müller/Hans-Jürgen\t\t\t",
    "-\tchapter\t1996\tThe zeolite } puzzle of NaX\tZeolites for Cleaner Technologies\t99-105\tMüller/Hans-Jürgen\t\t"
    "1996 (Pub. 1997)\t",
    "-\tdocument\t1996\tZeolite films by the \\ route\tProc. Int. Zeolite Conf., 11th\t1457-1464\tMüller/Hans-Jürgen\t\t\t",
    "-\tdocument\t1996\tZeolite films by the sol route\tProc. Int. Zeolite Conf., 11th\t1465-1470\tMüller/Hans-Jürgen\t\t\t",
    "-\tarticle-journal\t1995\tX-ray absorption of vanadia\tJournal of catalysis\t214-225\tSmith/J/jr; Doe/JA\t\t"
    "1995-1996\tArticle",
    "-\tarticle-journal\t1995\tThe vanadia problem\tJournal of catalysis\t99-101\tSmith/J/jr\t\t\tReview",
};

const std::vector<std::string> AstrociteFromRis = {
    "-\tarticle-journal\t1995\tEXAFS study of TiO2-supported vanadia: a Hartree-Fock view of {V=O} sites\t"
    "J. Catal.\t214-225\tAnonymous; Smith/Jr. III/J.; Smith/Jr./John; Weiß/Klaus\t\t1995-1996\t",
    "-\tarticle-journal\t1995\tEXAFS of vanadia on silica\tJ. Catal.\t1002-1009\tAnonymous; Müller/Hans-Jürgen\t\t\t",
    "-\tchapter\t1996\tThe zeolite } puzzle of NaX\tZeolites for Cleaner Technologies\t99-105\tMüller/Hans-Jürgen\t"
    "Guisnet/Michel; Gilson/Jean-Pierre\t1996 (Pub. 1997)\t",
    "-\tarticle\t1996\tZeolite films by the \\ route\tProc. Int. Zeolite Conf., 11th\t1457-1464\tMüller/Hans-Jürgen\t"
    "Treacy/Michael M. J.; Marcus/Bonnie K.\t\t",
    "-\tarticle\t1996\tZeolite films by the sol route\tProc. Int. Zeolite Conf., 11th\t1465-1470\tMüller/Hans-Jürgen\t"
    "Treacy/Michael M. J.\t\t",
    "-\tarticle-journal\t1995\tX-ray absorption of vanadia\tJournal of catalysis\t214-225\tSmith/jr/J; Doe/JA\t\t"
    "1995-1996\tArticle",
    "-\tarticle-journal\t1995\tThe vanadia problem\tJournal of catalysis\t99-101\tSmith/jr/J\t\t\tReview",
};

TEST_F(RoundTrip, RisThroughCitationJsAndAstrocite) {
  if (!HaveProgram("node")) GTEST_SKIP() << "node is not installed; run scripts/bootstrap";
  if (!fs::exists(std::string(JS_DIR) + "/node_modules/@citation-js/plugin-ris") ||
      !fs::exists(std::string(JS_DIR) + "/node_modules/astrocite-ris"))
    GTEST_SKIP() << "the RIS readers are not installed; run npm ci --prefix tests/js (scripts/bootstrap does)";
  const std::string reader = "node " + ShellQuote(std::string(JS_DIR) + "/read-ris.js") + " ";
  const std::string examples = Convert("ris");
  const std::string cases = Convert("ris", WriterCases());
  for (const auto& [name, expected] : {std::pair{"citation-js", &CitationJsFromRis}, std::pair{"astrocite", &AstrociteFromRis}}) {
    const RunResult r = RunShell(reader + name + " " + ShellQuote(examples));
    ASSERT_EQ(r.status, 0) << name << ": " << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_FALSE(lines.empty()) << name;
    EXPECT_EQ(lines[0], std::to_string(ex_.references)) << name;
    ExpectNames(r.out, std::string(name) != "citation-js");

    const RunResult c = RunShell(reader + name + " " + ShellQuote(cases));
    ASSERT_EQ(c.status, 0) << name << ": " << c.err;
    std::vector<std::string> caseLines = Lines(c.out);
    ASSERT_FALSE(caseLines.empty()) << name;
    EXPECT_EQ(caseLines[0], "7") << name;
    caseLines.erase(caseLines.begin());
    EXPECT_EQ(caseLines, *expected) << name;
  }
}

// Prints per entry: type, key, the authors and the editors, each name as
// "von Last/Jr/First", names joined by "|".
constexpr const char* ReadBibtex = R"PERL(
use strict; use warnings; use Text::BibTeX;
my $file = Text::BibTeX::File->new($ARGV[0]) or die "cannot open $ARGV[0]\n";
my $bad = 0;
sub part { my ($name, @parts) = @_; join(' ', grep { defined } map { $name->part($_) } @parts) }
sub parts { my $n = shift; join('/', part($n, 'von', 'last'), part($n, 'jr'), part($n, 'first')) }
while (my $e = Text::BibTeX::Entry->new($file)) {
  if (!$e->parse_ok) { $bad++; next; }
  print join("\t", $e->type, $e->key, join('|', map { parts($_) } $e->names('author')),
             join('|', map { parts($_) } $e->names('editor'))), "\n";
}
exit($bad ? 1 : 0);
)PERL";

TEST_F(RoundTrip, BibtexThroughBtparse) {
  if (RunShell("perl -MText::BibTeX -e 1").status != 0)
    GTEST_SKIP() << "Text::BibTeX (Debian package libtext-bibtex-perl) is not installed; run scripts/bootstrap";
  const std::string script = "/tmp/refimport-readbib-" + std::to_string(getpid()) + ".pl";
  WriteFile(script, ReadBibtex);
  const RunResult r = RunShell("perl " + ShellQuote(script) + " " + ShellQuote(Convert("bibtex")));
  const RunResult cases = RunShell("perl " + ShellQuote(script) + " " + ShellQuote(Convert("bibtex", WriterCases())));
  std::remove(script.c_str());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "") << "btparse warned";
  std::set<std::string> keys;
  long entries = 0, editors = 0;
  for (const std::string& line : Lines(r.out)) {
    ++entries;
    const std::vector<std::string> fields = Fields(line);
    ASSERT_EQ(fields.size(), 4u) << line;
    EXPECT_EQ(fields[1].find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos) << fields[1];
    EXPECT_TRUE(keys.insert(fields[1]).second) << "key twice: " << fields[1];
    if (!fields[3].empty()) editors += 1 + Count(fields[3], "|");
  }
  EXPECT_EQ(entries, ex_.references) << r.out;
  EXPECT_EQ(editors, ex_.editors) << r.out;
  ExpectNames(r.out);

  // No family part, suffixes in either order and a clash of keys.
  ASSERT_EQ(cases.status, 0) << cases.err;
  EXPECT_EQ(cases.err, "") << "btparse warned";
  EXPECT_EQ(Lines(cases.out), (std::vector<std::string>{
      "article\tanonymous1995exafs\t{Anonymous}//|Smith/Jr. III/J.|Smith/Jr./John|Weiß//Klaus\t",
      "article\tanonymous1995exafsa\t{Anonymous}//|Müller//Hans-Jürgen\t",
      "incollection\tmuller1996zeolite\tMüller//Hans-Jürgen\tGuisnet//Michel|Gilson//Jean-Pierre",
      "inproceedings\tmuller1996zeolitea\tMüller//Hans-Jürgen\tTreacy//Michael M. J.|Marcus//Bonnie K.",
      "inproceedings\tmuller1996zeoliteb\tMüller//Hans-Jürgen\tTreacy//Michael M. J.",
      "article\tsmith1995ray\tSmith/jr/J|Doe//JA\t",
      "article\tsmith1995vanadia\tSmith/jr/J\t",
  }));
}

// biber's own check of the data model: every entry type and field known,
// every name and date readable, no entry skipped.
TEST_F(RoundTrip, BibtexThroughBiberWithoutAWarning) {
  if (!HaveProgram("biber")) GTEST_SKIP() << "biber (Debian package biber) is not installed; run scripts/bootstrap";
  const std::string checked = "/tmp/refimport-biber-" + std::to_string(getpid()) + ".bib";
  outs_.push_back(checked);
  const RunResult r = RunShell("biber --tool --validate-datamodel --nolog --output-file=" + ShellQuote(checked) + " " +
                               ShellQuote(ConvertAll("bibtex")));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  for (const std::string& line : Lines(r.out + r.err))
    EXPECT_TRUE(line.find("WARN") == std::string::npos && line.find("ERROR") == std::string::npos) << line;
  long entries = 0;
  for (const std::string& line : Lines(ReadFile(checked))) entries += line.starts_with("@");
  EXPECT_EQ(entries, ex_.references + CountReferences(ini_, WriterCases()));
}

// What pandoc makes of each writer case, in csl-lines.js's columns: id,
// type, year, title, container, page, authors, editors, note, genre.
// Reading BibTeX it turns titles into sentence case but for braced words;
// it drops \textbraceright{}.
const std::vector<std::string> PandocFromBibtex = {
    "anonymous1995exafs\tarticle-journal\t1995\tEXAFS study of TiO2-supported vanadia: A Hartree-Fock view of {V=O} "
    "sites\tJ. Catal.\t214-225\t=Anonymous; Smith/J./Jr. III; Smith/John/Jr.; Weiß/Klaus\t\t1995-1996\t",
    "anonymous1995exafsa\tarticle-journal\t1995\tEXAFS of vanadia on silica\tJ. Catal.\t1002-1009\t=Anonymous; "
    "Müller/Hans-Jürgen\t\t\t",
    "muller1996zeolite\tchapter\t1996\tThe zeolite  puzzle of NaX\tZeolites for cleaner technologies\t99-105\t"
    "Müller/Hans-Jürgen\tGuisnet/Michel; Gilson/Jean-Pierre\t1996 (Pub. 1997)\t",
    "muller1996zeolitea\tpaper-conference\t1996\tZeolite films by the \\ route\tProc. Int. Zeolite conf., 11th\t"
    "1457-1464\tMüller/Hans-Jürgen\tTreacy/Michael M. J.; Marcus/Bonnie K.\t\t",
    "muller1996zeoliteb\tpaper-conference\t1996\tZeolite films by the sol route\tProc. Int. Zeolite conf., 11th\t"
    "1465-1470\tMüller/Hans-Jürgen\tTreacy/Michael M. J.\t\t",
    "smith1995ray\tarticle-journal\t1995\tX-ray absorption of vanadia\tJournal of catalysis\t214-225\t"
    "Smith/J/jr; Doe/JA\t\t1995-1996\t",
    "smith1995vanadia\tarticle-journal\t1995\tThe vanadia problem\tJournal of catalysis\t99-101\tSmith/J/jr\t\t\t",
};

const std::vector<std::string> PandocFromCslJson = {
    "anonymous1995exafs\tarticle-journal\t1995\tEXAFS study of TiO2-supported vanadia: a Hartree-Fock view of {V=O} "
    "sites\tJ. Catal.\t214-225\t=Anonymous; Smith/J./Jr. III; Smith/John/Jr.; Weiß/Klaus\t\t1995-1996; Inst. "
    "Phys. Chem., Univ. Munich; Munich, D-80333, Germany\t",
    "anonymous1995exafsa\tarticle-journal\t1995\tEXAFS of vanadia on silica\tJ. Catal.\t1002-1009\t=Anonymous; "
    "Müller/Hans-Jürgen\t\t\t",
    "muller1996zeolite\tchapter\t1996\tThe zeolite } puzzle of NaX\tZeolites for Cleaner Technologies\t99-105\t"
    "Müller/Hans-Jürgen\tGuisnet/Michel; Gilson/Jean-Pierre\t1996 (Pub. 1997)\t",
    "muller1996zeolitea\tdocument\t1996\tZeolite films by the \\ route\tProc. Int. Zeolite Conf., 11th\t"
    "1457-1464\tMüller/Hans-Jürgen\tTreacy/Michael M. J.; Marcus/Bonnie K.\t\t",
    "muller1996zeoliteb\tdocument\t1996\tZeolite films by the sol route\tProc. Int. Zeolite Conf., 11th\t"
    "1465-1470\tMüller/Hans-Jürgen\tTreacy/Michael M. J.\t\t",
    "smith1995ray\tarticle-journal\t1995\tX-ray absorption of vanadia\tJournal of catalysis\t214-225\t"
    "Smith/J/jr; Doe/JA\t\t1995-1996; Univ munich, inst phys chem, d-80333 munich, germany\t",
    "smith1995vanadia\tarticle-journal\t1995\tThe vanadia problem\tJournal of catalysis\t99-101\tSmith/J/jr\t\t\t",
};

// pandoc reads the file in the format as CSL-JSON; answers csl-lines.js's lines.
std::vector<std::string> PandocLines(const std::string& from, const std::string& file) {
  const std::string json = file + ".pandoc.json";
  const RunResult r = RunShell("pandoc -f " + from + " -t csljson -o " + ShellQuote(json) + " " + ShellQuote(file) +
                               " && node " + ShellQuote(std::string(JS_DIR) + "/csl-lines.js") + " " + ShellQuote(json));
  std::remove(json.c_str());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "") << "pandoc warned";
  return Lines(r.out);
}

TEST_F(RoundTrip, BibtexAndCslJsonThroughPandoc) {
  if (!HaveProgram("pandoc") || !HaveProgram("node"))
    GTEST_SKIP() << "pandoc or node (Debian packages pandoc, nodejs) is not installed; run scripts/bootstrap";
  const std::string bib = Convert("bibtex", WriterCases());
  EXPECT_EQ(PandocLines("bibtex", bib), PandocFromBibtex);
  EXPECT_EQ(PandocLines("biblatex", bib), PandocFromBibtex);
  EXPECT_EQ(PandocLines("csljson", Convert("csl-json", WriterCases())), PandocFromCslJson);

  for (const auto& [from, format] : {std::pair{"bibtex", "bibtex"}, std::pair{"csljson", "csl-json"}}) {
    const std::vector<std::string> lines = PandocLines(from, Convert(format));
    EXPECT_EQ(static_cast<long>(lines.size()), ex_.references) << from;
    for (const std::string& line : lines) {
      const std::vector<std::string> fields = Fields(line);
      ASSERT_EQ(fields.size(), 10u) << line;
      EXPECT_EQ(fields[2].size(), 4u) << "no year: " << line;
      EXPECT_EQ(fields[9], "") << "a genre that styles print: " << line;
    }
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    ExpectNames(all);
  }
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
