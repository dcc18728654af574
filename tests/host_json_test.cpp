// JSON string literals of 8-bit and UTF-8 texts: each byte that needs it
// escaped wherever it falls against the blocks the scan takes at once, and
// texts of escapes only, which take far more room than the text itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "json.h"

namespace {

struct ByteCase {
  char byte;
  const char* latin1;  // its form in the literal of 8-bit text
  const char* utf8;    // and in the literal of UTF-8 text
};

// The bytes at the edges of each class the scan tells apart.
const ByteCase Bytes[] = {
    {'"', "\\\"", "\\\""},       {'\\', "\\\\", "\\\\"},     {'\n', "\\n", "\\n"},
    {'\r', "\\r", "\\r"},        {'\t', "\\t", "\\t"},       {'\0', "\\u0000", "\\u0000"},
    {'\x1F', "\\u001f", "\\u001f"}, {'\x7F', "\\u007f", "\\u007f"}, {'\x80', "\xC2\x80", "\x80"},
    {'\xE9', "\xC3\xA9", "\xE9"}, {'\xFF', "\xC3\xBF", "\xFF"}, {' ', " ", " "},
    {'!', "!", "!"},             {'#', "#", "#"},            {'[', "[", "["},
    {']', "]", "]"},             {'~', "~", "~"},
};

// The literal by each of the two ways of writing it, which must agree: the
// text read from an allocation of its exact size, the written literal put
// into one of exactly the room it is promised (where the address sanitizer
// sees a step past either).
std::string Literal(const std::string& text, bool latin1) {
  const auto exact = std::make_unique<char[]>(text.size());
  std::copy(text.begin(), text.end(), exact.get());
  const std::string_view in(exact.get(), text.size());
  std::string appended = "x";
  (latin1 ? AppendJsonLatin1 : AppendJsonUtf8)(appended, in);
  std::vector<char> room(JsonLiteralBound(text.size()));
  char* end = (latin1 ? WriteJsonLatin1 : WriteJsonUtf8)(room.data(), in);
  const std::string written(room.data(), static_cast<std::size_t>(end - room.data()));
  EXPECT_EQ("x" + written, appended);
  EXPECT_EQ(written, latin1 ? JsonLatin1(text) : JsonUtf8(text));
  return written;
}

TEST(JsonLiterals, EachByteIsEscapedAtEveryPlaceInTextsOfEveryLength) {
  const std::string plain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (const ByteCase& c : Bytes) {
    for (std::size_t length = 1; length <= 40; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        std::string text = plain.substr(0, length);
        text[at] = c.byte;
        const std::string before = text.substr(0, at);
        const std::string after = text.substr(at + 1);
        SCOPED_TRACE("byte " + std::to_string(static_cast<unsigned char>(c.byte)) + " at " + std::to_string(at) +
                     " of " + std::to_string(length));
        EXPECT_EQ(Literal(text, true), "\"" + before + c.latin1 + after + "\"");
        EXPECT_EQ(Literal(text, false), "\"" + before + c.utf8 + after + "\"");
      }
    }
  }
}

// Texts long enough for the stretches of four blocks that a plain text is
// passed over at, with the byte on each side of their edges and in the
// blocks and the tail after them.
TEST(JsonLiterals, EachByteIsEscapedAtEveryPlaceInLongTexts) {
  std::string plain;
  while (plain.size() < 140) plain += "Plain words of a long abstract, ";
  for (const ByteCase& c : Bytes) {
    for (const std::size_t length : {63u, 64u, 65u, 96u, 127u, 128u, 129u, 140u}) {
      for (std::size_t at = 0; at < length; ++at) {
        std::string text = plain.substr(0, length);
        text[at] = c.byte;
        SCOPED_TRACE("byte " + std::to_string(static_cast<unsigned char>(c.byte)) + " at " + std::to_string(at) +
                     " of " + std::to_string(length));
        EXPECT_EQ(Literal(text, true), "\"" + text.substr(0, at) + c.latin1 + text.substr(at + 1) + "\"");
        EXPECT_EQ(Literal(text, false), "\"" + text.substr(0, at) + c.utf8 + text.substr(at + 1) + "\"");
      }
    }
  }
  // A long plain run before escapes only: the room grows after it all the same.
  const std::string escapes(300, '\x01');
  std::string expected;
  for (std::size_t i = 0; i < escapes.size(); ++i) expected += "\\u0001";
  EXPECT_EQ(Literal(plain + escapes, false), "\"" + plain + expected + "\"");
}

TEST(JsonLiterals, TextsOfEscapesOnlyGetAllTheRoomTheyNeed) {
  for (const std::size_t length : {0u, 1u, 15u, 16u, 17u, 100u, 1000u}) {
    std::string expected = "\"";
    for (std::size_t i = 0; i < length; ++i) expected += "\\u0001";
    expected += "\"";
    EXPECT_EQ(Literal(std::string(length, '\x01'), true), expected);
    EXPECT_EQ(Literal(std::string(length, '\x01'), false), expected);
  }
  std::string mixed;
  std::string expected = "\"";
  for (int i = 0; i < 500; ++i) {
    mixed += i % 3 == 0 ? "\x02" : i % 3 == 1 ? "\xF6" : "plain text, then ";
    expected += i % 3 == 0 ? "\\u0002" : i % 3 == 1 ? "\xC3\xB6" : "plain text, then ";
  }
  EXPECT_EQ(Literal(mixed, true), expected + "\"");
}

// The literal byte by byte, from the table above and the rules for the
// bytes it does not list.
std::string ReferenceLiteral(const std::string& text, bool latin1) {
  std::string out = "\"";
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    const auto listed = std::find_if(std::begin(Bytes), std::end(Bytes), [&](const ByteCase& b) { return b.byte == byte; });
    if (listed != std::end(Bytes)) {
      out += latin1 ? listed->latin1 : listed->utf8;
    } else if (c < 0x20) {
      static const char hex[] = "0123456789abcdef";
      out += std::string("\\u00") + hex[c >> 4] + hex[c & 15];
    } else if (c >= 0x80 && latin1) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += byte;
    }
  }
  return out + "\"";
}

// Blocks with several bytes to replace, in every mix of those taking two
// bytes and those taking six, against the byte-by-byte literal; by the
// processor's fastest steps and by the steps every processor has, each in
// exactly the room it is promised.
TEST(JsonLiterals, BlocksOfManyEscapesComeOutAsByteByByte) {
  const std::string twoBytes = "ab \r\n\t\"\\\x80\xBF\xC0\xE9\xFF";  // and plain ones
  const std::string all = twoBytes + "\x7F\x01\x1F" + '\0';
  std::uint32_t seed = 12345;
  const auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
  for (int round = 0; round < 4000; ++round) {
    const std::size_t length = next() % 70;
    // Half the rounds draw a six-byte escape only now and then, so that
    // most of their blocks take the shuffling steps.
    const bool fewSixBytes = round % 2 == 0;
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      const std::string& from = fewSixBytes && next() % 8 != 0 ? twoBytes : all;
      text += from[next() % from.size()];
    }
    for (const bool latin1 : {true, false}) {
      SCOPED_TRACE("round " + std::to_string(round) + (latin1 ? " latin1" : " utf8"));
      const std::string expected = ReferenceLiteral(text, latin1);
      EXPECT_EQ(Literal(text, latin1), expected);
      const auto exact = std::make_unique<char[]>(text.size());
      std::copy(text.begin(), text.end(), exact.get());
      std::vector<char> room(JsonLiteralBound(text.size()));
      char* end = WriteJsonWithoutShuffle(room.data(), std::string_view(exact.get(), text.size()), latin1);
      EXPECT_EQ(std::string(room.data(), static_cast<std::size_t>(end - room.data())), expected);
    }
  }
}

// Every byte value at every place of texts up to two blocks and a bit long,
// amid plain bytes and amid bytes that take each kind of escape, against the
// byte-by-byte literal, by every way of writing it that the processor has;
// the text in an allocation of its exact size and the literal in exactly
// the room it is promised.
TEST(JsonLiterals, EveryByteAtEveryPlaceComesOutTheSameByEveryWay) {
  std::vector<JsonSteps> ways;
  for (const JsonSteps steps : {JsonSteps::Portable, JsonSteps::Shuffle, JsonSteps::ShuffleAvx}) {
    if (HasJsonSteps(steps)) ways.push_back(steps);
  }
  for (const char amid : {'a', '"', '\xE9', '\x01'}) {
    for (std::size_t length = 1; length <= 2 * 16 + 3; ++length) {
      const auto text = std::make_unique<char[]>(length);
      std::vector<char> room(JsonLiteralBound(length));
      for (std::size_t at = 0; at < length; ++at) {
        for (int c = 0; c < 256; ++c) {
          std::string plain(length, amid);
          plain[at] = static_cast<char>(c);
          std::copy(plain.begin(), plain.end(), text.get());
          for (const bool latin1 : {true, false}) {
            const std::string expected = ReferenceLiteral(plain, latin1);
            for (const JsonSteps steps : ways) {
              char* end = WriteJsonBy(steps, room.data(), std::string_view(text.get(), length), latin1);
              EXPECT_EQ(std::string_view(room.data(), static_cast<std::size_t>(end - room.data())), expected)
                  << "byte " << c << " at " << at << " of " << length << " amid " << int(amid)
                  << (latin1 ? " latin1" : " utf8") << " by way " << static_cast<int>(steps);
            }
          }
        }
      }
    }
  }
}

}  // namespace

