// The output side of refimport: character conversion, the reading of each
// filter's slots and what each writer makes of a reference (in-process), and
// where a run's output goes: devices and FIFOs written directly, an input
// never overwritten, a replaced file's mode and owner kept.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "entry.h"
#include "support/run.h"
#include "text.h"
#include "writer.h"

namespace {

// A record as the BIDS (ISI) filter delivers it (12 slots) or as the
// Chemical Abstracts filter does (13 slots, none of them null).
Reference IsiRecord() {
  Reference ref;
  ref.status = 0;
  ref.kind = 0;
  ref.slots.resize(12);
  ref.slots[0] = "M\xFC" "ller, HJ\r\nGarc\xED" "a, F";
  ref.slots[1] = "1994";
  ref.slots[2] = "Water in zeolites";
  ref.slots[3] = "Journal of Physical Chemistry";
  ref.slots[6] = "3205-11";
  ref.slots[8] = "unread\r\nArticle\r\nZeolites";
  ref.slots[10] = "Univ Munich, D-80333 Munich, Germany";
  ref.slots[11] = "Article";
  return ref;
}

Reference CasRecord(std::uint8_t kind) {
  Reference ref;
  ref.status = 1;
  ref.kind = kind;
  ref.slots.assign(13, std::string());
  ref.slots[0] = "Unknown!";
  ref.slots[1] = "1996";
  ref.slots[2] = "Shape selectivity";
  ref.slots[3] = "Catalysis and Zeolites";
  ref.slots[6] = "327-76";
  ref.slots[7] = "A review of shape selectivity.";
  ref.slots[8] = "shape\r\nselectivity";
  ref.slots[10] = "Inst. Chem.\r\nBerlin, Germany";
  ref.slots[11] = "Weitkamp, Jens\r\nPuppe, Lothar\r\n";
  return ref;
}

// What a writer prints for the references, framed by Begin and End.
std::string Written(const std::string& format, const std::vector<Reference>& refs) {
  StringSink out;
  auto writer = MakeWriter(format, out);
  writer->Begin();
  for (const Reference& ref : refs) writer->Write(ref);
  writer->End();
  return out.Text();
}

TEST(AnsiToUtf8, ConvertsWindows1252AndKeepsItsUndefinedBytes) {
  const struct {
    std::string ansi;
    std::string utf8;
  } cases[] = {
      {"plain ASCII", "plain ASCII"},
      {"M\xFCller, Garc\xED" "a, \xC5ngstr\xF6m", "Müller, García, Ångström"},
      {"\x80 \x96 \x8A\x9E \x9F", "€ – Šž Ÿ"},
      {"a\x81" "b\x8D\x8F\x90\x9D", "a\xC2\x81" "b\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
      {"\x81", "\xC2\x81"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8FromAnsi(c.ansi), c.utf8) << c.ansi;

  // Longer than one conversion chunk, with an undefined byte at its end.
  std::string expected;
  for (int i = 0; i < 3000; ++i) expected += "é";
  EXPECT_EQ(Utf8FromAnsi(std::string(3000, '\xE9') + "\x90"), expected + "\xC2\x90");
}

TEST(SlotReading, PagesAreARangeOnlyWhereTheTextIsOne) {
  const struct {
    std::string text, first, last;
  } cases[] = {
      {"3205-3211", "3205", "3211"}, {"3205-11", "3205", "11"}, {"A12 -- A19", "A12", "A19"},
      {"123", "123", ""},            {"12-", "12-", ""},        {"1-2-3", "1-2-3", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    const PageRange range = SplitPages(c.text);
    EXPECT_EQ(range.first, c.first) << c.text;
    EXPECT_EQ(range.last, c.last) << c.text;
  }
}

TEST(SlotReading, EachFilterSlotsMeanWhatThatFilterPutsThere) {
  const Entry isi = MakeEntry(IsiRecord());
  EXPECT_EQ(isi.kind, EntryKind::Article);
  EXPECT_EQ(isi.authors, (std::vector<std::string>{"Müller, HJ", "García, F"}));
  EXPECT_TRUE(isi.editors.empty());
  EXPECT_EQ(isi.docType, "Article");
  EXPECT_EQ(isi.keywords.size(), 3u);
  EXPECT_EQ(isi.keyStem, "muller1994");

  const Entry cas = MakeEntry(CasRecord(1));
  EXPECT_EQ(cas.kind, EntryKind::Book);
  EXPECT_TRUE(cas.authors.empty()) << "Unknown! stands for no author";
  EXPECT_EQ(cas.editors, (std::vector<std::string>{"Weitkamp, Jens", "Puppe, Lothar"}));
  EXPECT_EQ(cas.docType, "");
  EXPECT_EQ(cas.addresses, (std::vector<std::string>{"Inst. Chem.", "Berlin, Germany"}));
  EXPECT_EQ(cas.keyStem, "shape1996");
  EXPECT_EQ(MakeEntry(CasRecord(2)).kind, EntryKind::Other);

  Reference named = CasRecord(0);
  named.slots[0] = "\x8E\xE1k, Pavel";
  EXPECT_EQ(CitationKey(MakeEntry(named), 7), "zak1996-7");
}

TEST(Writers, OnlyDeliveredReferencesAreWrittenAndEmptyOutputsAreWellFormed) {
  Reference none = IsiRecord();
  none.status = 2;
  EXPECT_EQ(Written("csl-json", {}), "[\n]\n");
  EXPECT_EQ(Written("csl-json", {none}), "[\n]\n");
  for (const char* format : {"ris", "bibtex", "text"}) EXPECT_EQ(Written(format, {none}), "") << format;
  EXPECT_NE(Written("raw", {none}), "");
}

TEST(Writers, RisHasOneLinePerItemAndThePagesSplit) {
  const std::string ris = Written("ris", {IsiRecord(), CasRecord(1)});
  EXPECT_NE(ris.find("TY  - JOUR\r\nAU  - Müller, HJ\r\nAU  - García, F\r\n"), std::string::npos) << ris;
  EXPECT_NE(ris.find("SP  - 3205\r\nEP  - 11\r\n"), std::string::npos) << ris;
  EXPECT_NE(ris.find("JF  - Journal of Physical Chemistry\r\n"), std::string::npos) << ris;
  EXPECT_NE(ris.find("M3  - Article\r\n"), std::string::npos) << ris;
  EXPECT_NE(ris.find("TY  - CHAP\r\nED  - Weitkamp, Jens\r\nED  - Puppe, Lothar\r\n"), std::string::npos) << ris;
  EXPECT_NE(ris.find("BT  - Catalysis and Zeolites\r\n"), std::string::npos) << ris;
  EXPECT_NE(ris.find("AD  - Inst. Chem.; Berlin, Germany\r\n"), std::string::npos) << ris;
  EXPECT_EQ(ris.find("Unknown!"), std::string::npos) << ris;
}

TEST(Writers, BibtexEscapesWhatTexTreatsSpecially) {
  Reference ref = IsiRecord();
  ref.slots[2] = "50% of {A} & B_c #1 $5 ~x ^y \\z";
  ref.slots[0] = "Smith and Sons\r\nJones, B";
  const std::string bib = Written("bibtex", {ref});
  EXPECT_NE(bib.find("title = {50\\% of \\textbraceleft{}A\\textbraceright{} \\& B\\_c \\#1 \\$5 "
                     "\\textasciitilde{}x \\textasciicircum{}y \\textbackslash{}z},"),
            std::string::npos)
      << bib;
  EXPECT_NE(bib.find("author = {{Smith and Sons} and Jones, B},"), std::string::npos) << bib;
  EXPECT_NE(bib.find("@article{smith1994-1,"), std::string::npos) << bib;
  EXPECT_NE(bib.find("pages = {3205--11},"), std::string::npos) << bib;
  EXPECT_NE(bib.find("entrysubtype = {Article},"), std::string::npos) << bib;

  const std::string book = Written("bibtex", {CasRecord(1)});
  EXPECT_NE(book.find("@incollection{shape1996-1,"), std::string::npos) << book;
  EXPECT_NE(book.find("editor = {Weitkamp, Jens and Puppe, Lothar},"), std::string::npos) << book;
  EXPECT_NE(book.find("booktitle = {Catalysis and Zeolites},"), std::string::npos) << book;
  EXPECT_EQ(book.find("author"), std::string::npos) << book;
}

TEST(Writers, CslJsonNamesDatesAndEscapes) {
  Reference ref = IsiRecord();
  ref.slots[2] = "A \"quoted\" title\\";
  ref.slots[1] = "1994 (publ. 1995)";
  const std::string json = Written("csl-json", {ref, CasRecord(2)});
  EXPECT_NE(json.find("\"author\":[{\"family\":\"Müller\",\"given\":\"HJ\"},{\"family\":\"García\",\"given\":\"F\"}]"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"title\":\"A \\\"quoted\\\" title\\\\\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"issued\":{\"literal\":\"1994 (publ. 1995)\"}"), std::string::npos) << json;
  EXPECT_NE(json.find("\"type\":\"document\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"issued\":{\"date-parts\":[[1996]]}"), std::string::npos) << json;
  EXPECT_TRUE(json.starts_with("[\n{") && json.ends_with("}\n]\n")) << json;
  ref.slots[1] = "0997";  // no JSON number
  EXPECT_NE(Written("csl-json", {ref}).find("\"issued\":{\"literal\":\"0997\"}"), std::string::npos);
}

TEST(Writers, TextListingWrapsLongValuesUnderTheirLabel) {
  Reference ref = CasRecord(0);
  ref.slots[7] = std::string("word ") + std::string(200, 'x') + " " + std::string(60, '\xE9') + " end";
  const std::string text = Written("text", {ref});
  EXPECT_EQ(text.find("Authors"), std::string::npos) << text;
  EXPECT_NE(text.find("1. Article\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  Abstract: word\n            xxxx"), std::string::npos) << text;
  EXPECT_NE(text.find("\n            " + Utf8FromAnsi(std::string(60, '\xE9')) + " end\n"), std::string::npos)
      << text;
}

class OutputTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/refimport-target-XXXXXX";
    dir_ = mkdtemp(name);
    ini_ = dir_ + "/refimport.ini";
    WriteFile(ini_, "");
    input_ = dir_ + "/in.CA";
    WriteFile(input_, ReadFile(std::string(EXAMPLES_DIR) + "/catalysis.CA"));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Refimport(const std::vector<std::string>& args) const {
    std::vector<std::string> all = {"-q", "--settings", ini_, "-f", "ris"};
    all.insert(all.end(), args.begin(), args.end());
    return RefimportCommand(all);
  }

  std::string dir_, ini_, input_;
};

TEST_F(OutputTarget, DevicesAndFifosAreWrittenAsARedirectionWould) {
  const RunResult expected = RunShell(Refimport({input_}));
  ASSERT_EQ(expected.status, 0) << expected.err;
  ASSERT_NE(expected.out, "");

  const RunResult toNull = RunShell(Refimport({"-o", "/dev/null", input_}));
  EXPECT_EQ(toNull.status, 0) << toNull.err;
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

  // /dev/stdout onto a file that standard output appends to.
  const std::string appended = dir_ + "/appended";
  WriteFile(appended, "first\n");
  const RunResult toStdout = RunShell(Refimport({"-o", "/dev/stdout", input_}) + " >>" + ShellQuote(appended));
  EXPECT_EQ(toStdout.status, 0) << toStdout.err;
  EXPECT_EQ(ReadFile(appended), "first\n" + expected.out);
  EXPECT_TRUE(std::filesystem::is_symlink("/dev/stdout"));

  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string copy = dir_ + "/copy";
  const RunResult toFifo =
      RunShell("cat " + ShellQuote(fifo) + " >" + ShellQuote(copy) + " & " + Refimport({"-o", fifo, input_}) +
               "; status=$?; wait; exit $status");
  EXPECT_EQ(toFifo.status, 0) << toFifo.err;
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_EQ(ReadFile(copy), expected.out);
}

// The same file by its name, a hard link, a symbolic link, as standard
// input, and as standard output appended to: refused before anything is
// read, and the input stays as it was.
TEST_F(OutputTarget, AnOutputThatIsAnInputIsRefused) {
  const std::string original = ReadFile(input_);
  const std::string hard = dir_ + "/hard.CA";
  const std::string soft = dir_ + "/soft.txt";
  ASSERT_EQ(link(input_.c_str(), hard.c_str()), 0);
  ASSERT_EQ(symlink(input_.c_str(), soft.c_str()), 0);
  const struct {
    std::string command, message;
  } cases[] = {
      {Refimport({"-o", input_, input_}), input_ + " is both an input and the output"},
      {Refimport({"-o", hard, input_}), "the output " + hard + " and the input " + input_ + " are the same file"},
      {Refimport({"-o", soft, input_}), "the output " + soft + " and the input " + input_ + " are the same file"},
      {Refimport({"-o", input_, "--filter", "cas", "-"}) + " <" + ShellQuote(input_),
       "the output " + input_ + " and standard input are the same file"},
      {Refimport({input_}) + " >>" + ShellQuote(input_), "standard output and the input " + input_ + " are the same file"},
  };
  for (const auto& c : cases) {
    const RunResult r = RunShell(c.command);
    EXPECT_EQ(r.status, 2) << c.command;
    EXPECT_NE(r.err.find("refimport: " + c.message), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(input_), original) << c.command;
  }
}

TEST_F(OutputTarget, AReplacedFileKeepsItsModeAndOwnerAndItsLinks) {
  const std::string out = dir_ + "/refs.ris";
  WriteFile(out, "old\n");
  ASSERT_EQ(chmod(out.c_str(), 0600), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(out.c_str(), 65534, 65534), 0);
  }
  const RunResult r = RunShell(Refimport({"-o", out, input_}));
  EXPECT_EQ(r.status, 0) << r.err;
  struct stat info {};
  ASSERT_EQ(stat(out.c_str(), &info), 0);
  EXPECT_NE(ReadFile(out), "old\n");
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  if (root) {
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
  }
  // Through a symbolic link the file it names is replaced; the link stays.
  const std::string link = dir_ + "/link.ris";
  ASSERT_EQ(symlink("refs.ris", link.c_str()), 0);
  WriteFile(out, "old\n");
  const RunResult linked = RunShell(Refimport({"-o", link, input_}));
  EXPECT_EQ(linked.status, 0) << linked.err;
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFile(out), ReadFile(link));
  EXPECT_NE(ReadFile(out), "old\n");
  // A new file is made as the umask says.
  const std::string fresh = dir_ + "/new.ris";
  const RunResult made = RunShell("umask 027; " + Refimport({"-o", fresh, input_}));
  EXPECT_EQ(made.status, 0) << made.err;
  ASSERT_EQ(stat(fresh.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

}  // namespace
