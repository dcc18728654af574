// The output side of refimport in-process: character conversion, the reading
// of each filter's slots, and what each writer makes of a reference.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "entry.h"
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
  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&data, &size);
  {
    auto writer = MakeWriter(format, out);
    writer->Begin();
    for (const Reference& ref : refs) writer->Write(ref);
    writer->End();
  }
  std::fclose(out);
  std::string text(data, size);
  std::free(data);
  return text;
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

// A terminal gets the listing with its control characters shown as escapes
// (the Windows-1252 bytes without a character are C1 controls); a file gets
// the same listing byte for byte.
TEST(Writers, TextListingOnATerminalShowsControlCharactersAsEscapes) {
  Reference ref = CasRecord(0);
  ref.slots[2] = "Title\x9d" "2;owned\x07 \x90q";
  const std::string inFile = Written("text", {ref});
  EXPECT_NE(inFile.find("Title\xc2\x9d" "2;owned \xc2\x90q\n"), std::string::npos) << inFile;

  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios raw{};
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);  // the bytes as written, no CR added
  tcsetattr(slave, TCSANOW, &raw);
  std::FILE* terminal = fdopen(slave, "w");
  {
    auto writer = MakeWriter("text", terminal);
    writer->Write(ref);
  }
  std::fclose(terminal);
  std::string expected = inFile;
  expected.replace(expected.find("\xc2\x9d"), 2, "\\u009d");
  expected.replace(expected.find("\xc2\x90"), 2, "\\u0090");
  std::string shown;
  char buffer[4096];
  for (ssize_t n; shown.size() < expected.size() && (n = read(master, buffer, sizeof buffer)) > 0;)
    shown.append(buffer, static_cast<std::size_t>(n));
  close(master);
  EXPECT_EQ(shown, expected);
}

}  // namespace
