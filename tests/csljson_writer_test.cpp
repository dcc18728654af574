// CSL-JSON writes each piece of an item in place, in room it asks the sink
// for: texts whose every byte needs an escape must fit the room asked, and
// come out as they do through a sink that copies.
#include <gtest/gtest.h>

#include <memory>
#include <string>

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

}  // namespace

TEST(CslJsonRecords, WrittenFromTheFiltersRecordAsFromItsCopy) {
  const std::string copied = WrittenRecords("csl-json", SampleRecords(), true);
  EXPECT_EQ(WrittenRecords("csl-json", SampleRecords(), false), copied);
  EXPECT_NE(copied.find("{\"id\":\"muller1995tio2a\",\"type\":\"article-journal\""), std::string::npos) << copied;
  EXPECT_EQ(copied.find("Declined"), std::string::npos) << copied;
}
