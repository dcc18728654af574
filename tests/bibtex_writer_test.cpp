// BibTeX's escaping where it scans a block of bytes at a time: each TeX
// special is escaped, and each byte beside the specials' ranges copied as it
// is, at every offset of a value several blocks long.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/filter_record.h"
#include "writer.h"

namespace {

// The line of that field in the BibTeX entry of a record with those
// authors and that abstract (8-bit).
std::string FieldLine(const std::string& field, const std::string& authors, const std::string& abstract,
                      const std::string& keywords = "") {
  Reference ref;
  ref.status = 1;
  ref.kind = 0;
  ref.slots.assign(13, std::string());
  ref.slots[0] = authors;
  ref.slots[7] = abstract;
  ref.slots[8] = keywords;
  StringSink out;
  auto writer = MakeWriter("bibtex", out);
  writer->Write(ref);
  const std::string& text = out.Text();
  const std::size_t at = text.find("\n  " + field + " = ");
  if (at == std::string::npos) return "";
  return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

std::string AbstractLine(const std::string& abstract) { return FieldLine("abstract", "Unknown!", abstract); }

TEST(BibtexEscaping, EverySpecialAtEveryOffsetAndNothingBesideThem) {
  const std::string base = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ";
  const struct {
    std::string byte, written;
  } cases[] = {
      {"#", "\\#"}, {"$", "\\$"}, {"%", "\\%"}, {"&", "\\&"}, {"_", "\\_"},
      {"\\", "\\textbackslash{}"}, {"^", "\\textasciicircum{}"}, {"~", "\\textasciitilde{}"},
      {"{", "\\textbraceleft{}"}, {"}", "\\textbraceright{}"},
      // The neighbours of the specials' ranges, and bytes beyond ASCII.
      {"\"", "\""}, {"'", "'"}, {"[", "["}, {"]", "]"}, {"`", "`"}, {"|", "|"},
      {"\xA3", "\xC2\xA3"}, {"\xDE", "\xC3\x9E"}, {"\xFE", "\xC3\xBE"},
  };
  for (const auto& c : cases) {
    for (std::size_t at = 0; at <= base.size(); ++at) {
      const std::string expected = "  abstract = {" + base.substr(0, at) + c.written + base.substr(at) + "},";
      EXPECT_EQ(AbstractLine(base.substr(0, at) + c.byte + base.substr(at)), expected) << at;
    }
  }
}

// The same over a value of more than one stretch of 64 bytes (the width a
// value with no special is passed over at) and its last few, told as its
// last 16: a special or a neighbour of theirs at each place.
TEST(BibtexEscaping, ASpecialAtEveryOffsetOfALongValue) {
  const std::string base =
      "The abstract of a paper runs long, word after word, wrapped into lines of the record 0123.";
  const struct {
    std::string byte, written;
  } cases[] = {{"#", "\\#"}, {"&", "\\&"}, {"_", "\\_"}, {"}", "\\textbraceright{}"}, {"|", "|"}, {"[", "["}};
  for (const auto& c : cases) {
    for (std::size_t at = 0; at <= base.size(); ++at) {
      const std::string expected = "  abstract = {" + base.substr(0, at) + c.written + base.substr(at) + "},";
      EXPECT_EQ(AbstractLine(base.substr(0, at) + c.byte + base.substr(at)), expected) << at;
    }
  }
}

// A byte beside the specials' ranges ahead of a special, in the same block
// of sixteen or an earlier one, leaves that special escaped (the control
// characters that with 0x20 set would be specials too).
TEST(BibtexEscaping, ASpecialAfterItsNeighboursIsEscaped) {
  const std::string base = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (const std::string neighbour : {"[", "]", "|", "\x7F", "\x03", "\x06"}) {
    for (std::size_t at = 0; at <= base.size(); ++at) {
      const std::string abstract = neighbour + base.substr(0, at) + "&" + base.substr(at);
      const bool gap = static_cast<unsigned char>(neighbour[0]) < 0x20 || neighbour == "\x7F";
      const std::string shown = gap ? "" : neighbour;  // a gap at the start gives nothing
      const std::string expected = "  abstract = {" + shown + base.substr(0, at) + "\\&" + base.substr(at) + "},";
      EXPECT_EQ(AbstractLine(abstract), expected) << abstract;
    }
  }
}

// A name's family and given parts are escaped each on its own: a brace in
// one pairs with none in the other, whether or not the name is written
// "Family, Given" as it stands.
TEST(BibtexEscaping, NamePartsPairNoBracesAcrossTheComma) {
  EXPECT_EQ(FieldLine("author", "{Smith, J}", ""), "  author = {\\textbraceleft{}Smith, J\\textbraceright{}},");
  EXPECT_EQ(FieldLine("author", "{Smith ,J}", ""), "  author = {\\textbraceleft{}Smith, J\\textbraceright{}},");
  EXPECT_EQ(FieldLine("author", "Sm}ith, J. {R}", ""), "  author = {Sm\\textbraceright{}ith, J. \\{R\\}},");
  EXPECT_EQ(FieldLine("author", "O_Neil, A & B", ""), "  author = {O\\_Neil, A \\& B},");
}

// Keywords are escaped one by one, whether or not the list is written as
// one text: a brace pairs with none of another word, a word with a comma
// is braced, and empty lines give no word.
TEST(BibtexEscaping, KeywordsAreEscapedEachOnItsOwn) {
  const struct {
    std::string keywords, line;
  } cases[] = {
      {"alpha\r\nbeta_gamma\r\n\r\n  \r\ndelta", "  keywords = {alpha, beta\\_gamma, delta},"},
      {"a}b\r\nc", "  keywords = {a\\textbraceright{}b, c},"},
      {"c{d\r\na}b", "  keywords = {c\\textbraceleft{}d, a\\textbraceright{}b},"},
      {"{x}\r\ny", "  keywords = {\\{x\\}, y},"},
      {"x, y\r\nz", "  keywords = {{x, y}, z},"},
      // No special at all: the list as the conversion joins it.
      {"alpha\r\n\r\n  \r\n\xE9t\xE9  gamma \r\nbeta\r\n", "  keywords = {alpha, \xC3\xA9t\xC3\xA9 gamma, beta},"},
  };
  for (const auto& c : cases) EXPECT_EQ(FieldLine("keywords", "Unknown!", "", c.keywords), c.line) << c.keywords;
}

// A word that must keep its case is braced wherever its capital falls in
// a block of the title, the capitals beyond ASCII too; a word with a
// capital only at its start, or none, is not, and a word that begins with
// a command gets two pairs.
TEST(BibtexTitles, EachWordWithAnInnerCapitalIsBracedAtEveryOffset) {
  const struct {
    std::string word, written;
  } cases[] = {
      {"TiO2", "{TiO2}"},
      {"pH", "{pH}"},
      {"29Si", "{29Si}"},
      {"Hartree-Fock", "{Hartree-Fock}"},
      {"d\xC9" "F", "{d\xC3\x89" "F}"},
      {"m\xDCller", "{m\xC3\x9Cller}"},
      {"_aB", "{{\\_aB}}"},
      {"Xray", "Xray"},
      {"\xC9tudes", "\xC3\x89tudes"},
      {"caf\xE9", "caf\xC3\xA9"},
  };
  for (const auto& c : cases) {
    for (std::size_t n = 0; n <= 40; ++n) {
      const std::string before = n == 0 ? "" : std::string(n, 'x') + " ";
      Reference ref;
      ref.status = 1;
      ref.kind = 0;
      ref.slots.assign(13, std::string());
      ref.slots[0] = "Unknown!";
      ref.slots[2] = before + c.word + " and more words after it";
      StringSink out;
      MakeWriter("bibtex", out)->Write(ref);
      const std::string line = "\n  title = {" + before + c.written + " and more words after it},\n";
      EXPECT_NE(out.Text().find(line), std::string::npos) << out.Text();
    }
  }
}

// BibTeX as the host writes it, from the filter's record where it lies, is
// BibTeX from the record's copy, keys and all.
TEST(BibtexRecords, WrittenFromTheFiltersRecordAsFromItsCopy) {
  const std::string copied = WrittenRecords("bibtex", SampleRecords(), true);
  EXPECT_EQ(WrittenRecords("bibtex", SampleRecords(), false), copied);
  EXPECT_NE(copied.find("@article{muller1995tio2a,"), std::string::npos) << copied;
  EXPECT_EQ(copied.find("Declined"), std::string::npos) << copied;
}

// A name holding the word "and", in any case and anywhere, is braced whole
// so that BibTeX does not split it there; "and" inside a word is no word.
TEST(BibtexNames, TheWordAndAnywhereBracesTheName) {
  const struct {
    std::string name, line;
  } cases[] = {
      {"And Co, B", "  author = {{And Co, B}},"},
      {"Smith AND Sons, B", "  author = {{Smith AND Sons, B}},"},
      {"Smith, B and", "  author = {{Smith, B and}},"},
      {"Anderson, Brand", "  author = {Anderson, Brand},"},
      {"Sand, Andy", "  author = {Sand, Andy},"},
      {"Smith, andre", "  author = {Smith, andre},"},
  };
  for (const auto& c : cases) EXPECT_EQ(FieldLine("author", c.name, ""), c.line) << c.name;
}

// A name's commas are found wherever they fall in a block, the second one
// too, in the last name of a list and in one before another.
TEST(BibtexNames, CommasAtEveryPlaceOfALongName) {
  for (std::size_t n = 0; n <= 40; ++n) {
    const std::string family = "Smith" + std::string(n, 'x');
    const struct {
      std::string name, written;
    } cases[] = {
        {family + ", J", family + ", J"},
        {family + ",J", family + ", J"},
        {family + ", J., Jr.", family + ", Jr., J."},
        {"Lee, " + family + ", Jr.", "Lee, Jr., " + family},
        {"Lee " + family, "{Lee " + family + "}"},
    };
    for (const auto& c : cases) {
      EXPECT_EQ(FieldLine("author", c.name, ""), "  author = {" + c.written + "},") << c.name;
      EXPECT_EQ(FieldLine("author", c.name + "\r\nDoe, A", ""), "  author = {" + c.written + " and Doe, A},") << c.name;
    }
  }
}

// The word "and" is found at every place of a long name, and in a list only
// in the name that holds it; "and" inside a word, or split over two names
// of the list, is none.
TEST(BibtexNames, TheWordAndIsFoundAtEveryPlace) {
  for (std::size_t n = 0; n <= 40; ++n) {
    const std::string head = "Smith" + std::string(n, 'x');
    EXPECT_EQ(FieldLine("author", head + " aNd Co, B", ""), "  author = {{" + head + " aNd Co, B}},") << n;
    EXPECT_EQ(FieldLine("author", "Co, B " + head + " and", ""), "  author = {{Co, B " + head + " and}},") << n;
    EXPECT_EQ(FieldLine("author", head + "and Co, B", ""), "  author = {" + head + "and Co, B}," ) << n;
    EXPECT_EQ(FieldLine("author", head + " andy, B", ""), "  author = {" + head + " andy, B}," ) << n;
    EXPECT_EQ(FieldLine("author", "Lee, A\r\n" + head + ", B an\r\nd, C\r\nAnd Co, D", ""),
              "  author = {Lee, A and " + head + ", B an and d, C and {And Co, D}},")
        << n;
  }
}

// Gives each entry room of exactly the size asked, followed by guard bytes
// that must stay as they are, in an allocation of its own, so that a step
// past the room is seen (by the address sanitizer beyond the guard).
class ExactRoomSink : public OutputSink {
 public:
  void Put(std::string_view text) override { text_ += text; }
  char* Room(std::size_t size) override {
    size_ = size;
    room_ = std::make_unique<char[]>(size + Guard);
    std::memset(room_.get() + size, Mark, Guard);
    return room_.get();
  }
  void Keep(std::size_t n) override {
    EXPECT_LE(n, size_);
    for (std::size_t i = 0; i < Guard; ++i) EXPECT_EQ(room_[size_ + i], Mark) << "written past the room";
    text_.append(room_.get(), n);
    room_.reset();
  }
  const std::string& Text() const { return text_; }

 private:
  static constexpr std::size_t Guard = 64;
  static constexpr char Mark = 0x5A;
  std::string text_;
  std::unique_ptr<char[]> room_;
  std::size_t size_ = 0;
};

// An entry is written in place, in room it asks the sink for: an entry
// whose slot is all the longest escape there is ("}" unpaired), in each
// slot and entry type, must fit the room asked, and come out as through a
// sink that copies. Each is written twice, so that the second takes a
// clash letter.
TEST(BibtexRoom, TheLongestEscapesFitTheRoomAsked) {
  const std::string braces(600, '}');
  const struct {
    std::uint8_t kind;
    int slot;        // the slot of braces
    int other;       // a second slot: a title, a book's name or pages that make the type
    std::string text;  // of the second slot
  } cases[] = {
      {KindArticle, Authors, 0, ""},     {KindArticle, Year, 0, ""},    {KindArticle, Title, 0, ""},
      {KindArticle, Journal, 0, ""},     {KindArticle, Volume, 0, ""},  {KindArticle, Issue, 0, ""},
      {KindArticle, Pages, 0, ""},       {KindArticle, Abstract, 0, ""}, {KindArticle, Keywords, 0, ""},
      {KindArticle, Editors, 0, ""},     {KindBook, Journal, 0, ""},    {KindBook, Journal, Title, "a"},
      {KindBook, Title, Journal, "a"},   {KindOther, Journal, 0, ""},   {KindOther, Journal, Pages, "1"},
      {KindOther, Pages, Journal, "a"},
  };
  for (const auto& c : cases) {
    Reference ref;
    ref.status = LoadMore;
    ref.kind = c.kind;
    ref.slots.assign(13, std::string());
    ref.slots[c.slot - 1] = braces;
    if (c.other != 0) ref.slots[c.other - 1] = c.text;
    StringSink copied;
    ExactRoomSink exact;
    for (OutputSink* sink : {static_cast<OutputSink*>(&copied), static_cast<OutputSink*>(&exact)}) {
      auto writer = MakeWriter("bibtex", *sink);
      writer->Write(ref);
      writer->Write(ref);
    }
    EXPECT_EQ(exact.Text(), copied.Text()) << c.slot;
    EXPECT_GT(copied.Text().size(), 2 * 17 * braces.size()) << copied.Text();
  }
}

}  // namespace
