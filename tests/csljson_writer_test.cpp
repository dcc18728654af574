// CSL-JSON writes each piece of an item in place, in room it asks the sink
// for: texts whose every byte needs an escape must fit the room asked, and
// come out as they do through a sink that copies.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/filter_record.h"
#include "writer.h"

namespace {

// Gives each piece room of exactly the size asked, in an allocation of its
// own, so that the address sanitizer sees a step past it.
class ExactRoomSink : public OutputSink {
 public:
  void Put(std::string_view text) override { text_ += text; }
  char* Room(std::size_t size) override {
    room_ = std::make_unique<char[]>(size);
    return room_.get();
  }
  void Keep(std::size_t n) override {
    text_.append(room_.get(), n);
    room_.reset();
  }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  std::unique_ptr<char[]> room_;
};

// The CSL-JSON of one record with each of the given slots, through both
// sinks, which must agree.
std::string Item(const std::string& authors, const std::string& year, const std::string& title,
                 const std::string& pages, const std::string& keywords) {
  Reference ref;
  ref.status = LoadLast;
  ref.kind = KindArticle;
  ref.slots.assign(13, std::string());
  ref.slots[Authors - 1] = authors;
  ref.slots[Year - 1] = year;
  ref.slots[Title - 1] = title;
  ref.slots[Journal - 1] = title;
  ref.slots[Pages - 1] = pages;
  ref.slots[Abstract - 1] = title;
  ref.slots[Keywords - 1] = keywords;
  ref.slots[Address - 1] = title;
  StringSink copied;
  ExactRoomSink exact;
  for (OutputSink* sink : {static_cast<OutputSink*>(&copied), static_cast<OutputSink*>(&exact)}) {
    auto writer = MakeWriter("csl-json", *sink);
    writer->Begin();
    writer->Write(ref);
    writer->End();
  }
  EXPECT_EQ(exact.Text(), copied.Text());
  return copied.Text();
}

// The CSL-JSON of the references, through both sinks, which must agree.
std::string Items(const std::vector<Reference>& refs) {
  StringSink copied;
  ExactRoomSink exact;
  for (OutputSink* sink : {static_cast<OutputSink*>(&copied), static_cast<OutputSink*>(&exact)}) {
    auto writer = MakeWriter("csl-json", *sink);
    writer->Begin();
    for (const Reference& ref : refs) writer->Write(ref);
    writer->End();
  }
  EXPECT_EQ(exact.Text(), copied.Text());
  return copied.Text();
}

// An article with every slot holding the text.
Reference ArticleOf(const std::string& text) {
  Reference ref;
  ref.status = LoadMore;
  ref.kind = KindArticle;
  ref.slots.assign(13, text);
  return ref;
}

TEST(CslJsonPieces, TextsOfEscapesOnlyFitTheRoomEachPieceAsks) {
  const struct {
    std::string text;     // repeated in every slot
    std::string literal;  // its form inside a JSON string
  } cases[] = {
      {"\"", "\\\""},
      {"\\", "\\\\"},
      {"\xE9", "\xC3\xA9"},
      {"\x80", "\xE2\x82\xAC"},  // the Euro sign of Windows-1252: three bytes of UTF-8
  };
  for (const auto& c : cases) {
    for (const std::size_t length : {1u, 15u, 16u, 17u, 40u}) {
      std::string text;
      std::string literal;
      for (std::size_t i = 0; i < length; ++i) {
        text += c.text;
        literal += c.literal;
      }
      SCOPED_TRACE(std::to_string(length) + " of byte " + std::to_string(static_cast<unsigned char>(c.text[0])));
      const std::string item = Item(text + ", " + text + "\r\n" + text, text, text, text, text + "\r\n" + text);
      EXPECT_NE(item.find("\"title\":\"" + literal + "\""), std::string::npos) << item;
      EXPECT_NE(item.find("\"issued\":{\"literal\":\"" + literal + "\"}"), std::string::npos) << item;
      EXPECT_NE(item.find("\"family\":\"" + literal + "\""), std::string::npos) << item;
    }
  }
}

// The names of a list, in every form a name may take, and with its lines
// parted by CR LF, a lone LF or a lone CR, plain or with a letter beyond
// ASCII (so that the list is converted item by item): each name comes out
// as its parts, one object each, the empty lines giving none.
TEST(CslJsonNames, EachFormOfANameGivesItsParts) {
  const struct {
    std::string name;
    std::string object;
  } cases[] = {
      {"Smith, John", "{\"family\":\"Smith\",\"given\":\"John\"}"},
      {"Smith,John", "{\"family\":\"Smith\",\"given\":\"John\"}"},
      {"Smith ,  John A.", "{\"family\":\"Smith\",\"given\":\"John A.\"}"},
      {"Smith, John, Jr.", "{\"family\":\"Smith\",\"given\":\"John\",\"suffix\":\"Jr.\"}"},
      {"Smith, Jr., John", "{\"family\":\"Smith\",\"given\":\"John\",\"suffix\":\"Jr.\"}"},
      {"Smith, John, Jr., III", "{\"family\":\"Smith\",\"given\":\"John\",\"suffix\":\"Jr. III\"}"},
      {"Smith, John, Paul", "{\"literal\":\"Smith, John, Paul\"}"},
      {"Smith,", "{\"literal\":\"Smith\"}"},
      {", Anonymous", "{\"literal\":\"Anonymous\"}"},
      {"Plain Name", "{\"literal\":\"Plain Name\"}"},
      {"O\"Brien, P\\at", "{\"family\":\"O\\\"Brien\",\"given\":\"P\\\\at\"}"},
  };
  for (const std::string& end : {std::string("\r\n"), std::string("\n"), std::string("\r")}) {
    for (const std::string& accent : {std::string(), std::string("\xE9")}) {
      for (const auto& c : cases) {
        const std::string first = "M" + accent + "uller, Hans";
        const std::string list = first + end + c.name + end + end + c.name;
        const std::string item = Item(list, "1995", "A title", "1-2", "");
        const std::string firstObject = "{\"family\":\"M" + (accent.empty() ? "" : std::string("\xC3\xA9")) +
                                        "uller\",\"given\":\"Hans\"}";
        EXPECT_NE(item.find("\"author\":[" + firstObject + "," + c.object + "," + c.object + "]"), std::string::npos)
            << c.name << "\n" << item;
      }
    }
  }
}

// An item is written whole before its key is known, after room for a key
// that is its stem: a clash's letters move it on, and a key with more
// letters than that room holds puts the item from a copy. Every item of
// one stem then has its key and the same members after it.
TEST(CslJsonKeys, AClashMovesTheItemOnAndALongerKeyComesWhole) {
  Reference ref = ArticleOf("");
  ref.slots[Authors - 1] = "M\xFCller, Hans\r\nO\"Brien, P\\at";
  ref.slots[Year - 1] = "1995-1996";
  ref.slots[Title - 1] = "A \"quoted\" study of TiO2 \xE9 \x80";
  ref.slots[Pages - 1] = "214-25";
  ref.slots[Abstract - 1] = std::string(300, '\\') + std::string(300, '\xE9');
  ref.slots[Keywords - 1] = "a\r\nb, c";
  const std::string out = Items(std::vector<Reference>(720, ref));
  // After "[\n", one item a line, each but the last with its comma.
  std::vector<std::string> items;
  for (std::size_t at = 2; at < out.size();) {
    const std::size_t end = out.find('\n', at);
    items.push_back(out.substr(at, end - at));
    if (items.back().ends_with(',')) items.back().pop_back();
    at = end + 1;
  }
  ASSERT_EQ(items.size(), 721u);
  EXPECT_EQ(items.back(), "]");
  items.pop_back();
  const std::string prefix = "{\"id\":\"";
  ASSERT_EQ(items[0].rfind(prefix, 0), 0u) << items[0];
  const std::size_t close = items[0].find('"', prefix.size());
  const std::string stem = items[0].substr(prefix.size(), close - prefix.size());
  const std::string rest = items[0].substr(close);
  EXPECT_EQ(stem, "muller1995quoted");
  EXPECT_NE(rest.find("\"abstract\":\"" + std::string(600, '\\')), std::string::npos) << rest;
  const struct {
    std::size_t item;
    std::string letters;
  } cases[] = {{1, "a"}, {2, "b"}, {26, "z"}, {27, "aa"}, {702, "zz"}, {703, "aaa"}, {704, "aab"}, {719, "aaq"}};
  for (const auto& c : cases) EXPECT_EQ(items[c.item], prefix + stem + c.letters + rest);
  std::set<std::string> ids;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::size_t end = items[i].find('"', prefix.size());
    ids.insert(items[i].substr(0, end));
    EXPECT_EQ(items[i].substr(end), rest) << i;
  }
  EXPECT_EQ(ids.size(), items.size());
}

// Fields larger than the output's blocks, of the texts that give the most
// output a byte: every byte escaped or three bytes of UTF-8, and lists of
// one-byte items (a name each, with all its marks). Each fits the room the
// item asks for alone in its slot, where no other field's room hides a
// bound too small for it.
TEST(CslJsonPieces, HugeFieldsFitTheRoomTheItemAsks) {
  const struct {
    std::string unit;     // repeated to make the text
    std::string literal;  // what the title shows of it
  } cases[] = {
      {"\"", "\\\""},
      {"\x80", "\xE2\x82\xAC"},
      {"\"\n", "\\\" "},
      {"\\\r\n", "\\\\ "},
      {"a, b, Jr.\n", "a, b, Jr. "},
  };
  for (const auto& c : cases) {
    std::string text;
    while (text.size() < 70000) text += c.unit;
    for (int slot = Authors; slot <= Reserved13; ++slot) {
      // An article, and a book with no title: its name is then the title.
      std::vector<Reference> refs(2, ArticleOf(""));
      refs[1].kind = KindBook;
      for (Reference& ref : refs) ref.slots[slot - 1] = text;
      SCOPED_TRACE(c.unit + " in slot " + std::to_string(slot));
      const std::string out = Items(refs);
      if (slot == Title) {
        EXPECT_NE(out.find(",\"title\":\"" + c.literal + c.literal), std::string::npos);
      }
      EXPECT_EQ(out.substr(out.size() - 4), "}\n]\n");
    }
  }
}

}  // namespace

TEST(CslJsonRecords, WrittenFromTheFiltersRecordAsFromItsCopy) {
  const std::string copied = WrittenRecords("csl-json", SampleRecords(), true);
  EXPECT_EQ(WrittenRecords("csl-json", SampleRecords(), false), copied);
  EXPECT_NE(copied.find("{\"id\":\"muller1995tio2a\",\"type\":\"article-journal\""), std::string::npos) << copied;
  EXPECT_EQ(copied.find("Declined"), std::string::npos) << copied;
}
