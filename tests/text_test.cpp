// The host's text helpers where they work a block at a time: the one-pass
// field conversion must give what OneLine of the UTF-8 gives, wherever in a
// block of bytes a blank, a control character or a byte beyond ASCII
// falls, and whatever the buffer already holds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "json.h"
#include "text.h"

namespace {

std::string Converted(const std::string& ansi, const std::string& before = "") {
  std::string out = before;
  AppendOneLineUtf8(out, ansi);
  return out;
}

TEST(FieldConversion, GivesOneLineOfTheUtf8) {
  const std::string cases[] = {
      "",
      " ",
      "  \t\r\n ",
      "Plain text",
      "  lead and trail  ",
      "exactly8",
      "exactly8 ",
      "seven  s",
      "abcdefg  hijklmno",
      "abcdefgh\r\n        ijklmnop",
      "M\xFCller, Hans-J\xFCrgen",
      "\x80\x81\x8D\x8F\x90\x9D\x9F\xFF",
      "ctrl\x01\x7F\x1F" "chars~ ",
      std::string(40, '\x80'),  // three bytes of UTF-8 each, the most there is
      std::string(33, 'a') + std::string(50, '\xE9') + " \x80",
  };
  for (const std::string& c : cases) EXPECT_EQ(Converted(c), OneLine(Utf8FromAnsi(c))) << c;
}

// Each piece at each offset of a text three blocks long (of 16 bytes).
TEST(FieldConversion, GivesOneLineOfTheUtf8AtEveryBlockOffset) {
  const std::string base = "abcdefgh ijklmno pqrstuv wxyz! 0123456789 ABCDEFG";
  const std::string pieces[] = {" ", "  ", "\t", "\r\n", " \x01 ", "\x7F", "\xE9", "\x81", "~", " \xE9 "};
  for (const std::string& piece : pieces) {
    for (std::size_t at = 0; at <= base.size(); ++at) {
      const std::string text = base.substr(0, at) + piece + base.substr(at);
      EXPECT_EQ(Converted(text), OneLine(Utf8FromAnsi(text))) << '"' << text << '"';
    }
  }
}

// The same over a text of more than two blocks of 32 bytes (the width a long
// field is read at), so that a run of gaps or a wide byte meets each edge
// between them and the narrower blocks and the tail after them.
TEST(FieldConversion, GivesOneLineOfTheUtf8AtEveryWideBlockOffset) {
  const std::string base = "The abstract of a paper runs long, word after word, wrapped into lines.";
  const std::string pieces[] = {" ", "  ", "\r\n   ", " \x01", "\xE9", "\x9D ", " \xE9\xE9 "};
  for (const std::string& piece : pieces) {
    for (std::size_t at = 0; at <= base.size(); ++at) {
      const std::string text = base.substr(0, at) + piece + base.substr(at);
      EXPECT_EQ(Converted(text), OneLine(Utf8FromAnsi(text))) << '"' << text << '"';
    }
  }
}

// What out held before is kept, and is no gap of the text: a blank at the
// text's start is dropped even after a word.
TEST(FieldConversion, AppendsAfterWhatTheBufferHolds) {
  EXPECT_EQ(Converted(" and more text\t", "word"), "wordand more text");
  EXPECT_EQ(Converted("        ", "kept "), "kept ");
}

// Written in place, the conversion stays inside room of three bytes per
// byte (a buffer of just that size, so that the sanitizer build sees any
// byte beyond it), however the blocks and the wide bytes fall; and it has a
// text exactly when it gives one.
TEST(FieldConversion, StaysInsideThreeBytesPerByteInPlace) {
  const std::string cases[] = {
      "", " ", "\r\n", "a", "\xE9", std::string(16, '\x80'), std::string(17, '\x80'),
      std::string(15, 'a') + std::string(9, '\x80'), "abcdefgh" + std::string(8, '\x80'),
      std::string(31, 'a') + '\x80', "\x80" + std::string(30, 'b') + '\x80',
  };
  for (const std::string& c : cases) {
    const auto room = std::make_unique<char[]>(3 * c.size() + (c.empty() ? 1 : 0));
    char* const end = PutOneLineUtf8(room.get(), c);
    EXPECT_EQ(std::string(room.get(), static_cast<std::size_t>(end - room.get())), OneLine(Utf8FromAnsi(c))) << c;
    EXPECT_EQ(HasOneLineText(c), end != room.get()) << c;
  }
}

// Texts of every length up to a few blocks, with each piece at each place:
// the short texts and the last few bytes of a long one are read through a
// copy and written exactly, in room of just three bytes a byte.
TEST(FieldConversion, GivesOneLineOfTheUtf8AtEveryLengthInExactRoom) {
  const std::string base = "abcdefgh ijklmno pqrstuv wxyz! 0123456789";
  const std::string pieces[] = {"", " ", "  ", "\t", "\r\n", " \x01 ", "\xE9", "\x81 ", " \xE9\xE9"};
  for (const std::string& piece : pieces) {
    for (std::size_t n = 0; n <= base.size(); ++n) {
      for (std::size_t at = 0; at <= n; ++at) {
        const std::string text = base.substr(0, at) + piece + base.substr(at, n - at);
        const auto room = std::make_unique<char[]>(3 * text.size() + (text.empty() ? 1 : 0));
        char* const end = PutOneLineUtf8(room.get(), text);
        EXPECT_EQ(std::string(room.get(), end), OneLine(Utf8FromAnsi(text))) << '"' << text << '"';
      }
    }
  }
}

// The conversion as the inside of a JSON literal is the literal of the
// converted text, without its quotes, wherever a quote or a backslash falls
// among the blocks of 32 and 16 bytes and the last few, in exact room of
// three bytes a byte (a text of quotes alone takes two).
TEST(JsonFieldConversion, IsTheLiteralOfTheConvertedTextAtEveryOffsetInExactRoom) {
  const std::string base = "The abstract of a paper runs long, word after word, wrapped into lines.";
  const std::string pieces[] = {"\"", "\\", "\"\\", " \" ", "\r\n\"", "\\\xE9", "  \\", "\x01\""};
  for (const std::string& piece : pieces) {
    for (std::size_t n = 0; n <= base.size(); n += 7) {
      for (std::size_t at = 0; at <= n; ++at) {
        const std::string text = base.substr(0, at) + piece + base.substr(at, n - at);
        const auto room = std::make_unique<char[]>(3 * text.size());
        char* const end = PutOneLineJson(room.get(), text);
        const std::string literal = JsonUtf8(OneLine(Utf8FromAnsi(text)));
        EXPECT_EQ(std::string(room.get(), end), literal.substr(1, literal.size() - 2)) << '"' << text << '"';
      }
    }
  }
  std::string escaped;
  for (int i = 0; i < 40; ++i) escaped += "\\\"";
  const std::string quotes(40, '"');
  const auto room = std::make_unique<char[]>(3 * quotes.size());
  EXPECT_EQ(std::string(room.get(), PutOneLineJson(room.get(), quotes)), escaped);
}

// Letters and digits kept lower-case, accented letters folded to one base
// letter or two, every other byte dropped; appended after what out holds.
TEST(AsciiStems, FoldEachByteToItsLettersAndDropTheRest) {
  const struct {
    std::string ansi, stem;
  } cases[] = {
      {"M\xFCller", "muller"},         {"\xC6sop", "aesop"},  {"Stra\xDF" "e", "strasse"},
      {"\x8C" "uvre \x9C", "oeuvreoe"}, {"\xDEor", "thor"},   {"O'Connor-1 \xD7\x80", "oconnor1"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    AppendAsciiStem(out, c.ansi);
    EXPECT_EQ(out, "x" + c.stem) << c.ansi;
  }
}

// What the list conversion must give: the lines split at each CR and each
// LF, each made one line of UTF-8, the empty ones left out.
std::string ListOneByOne(const std::string& ansi, const std::string& separator) {
  std::vector<std::string> items;
  std::string line;
  for (std::size_t i = 0; i <= ansi.size(); ++i) {
    if (i < ansi.size() && ansi[i] != '\r' && ansi[i] != '\n') {
      line += ansi[i];
      continue;
    }
    if (const std::string item = OneLine(Utf8FromAnsi(line)); !item.empty()) items.push_back(item);
    line.clear();
  }
  std::string joined;
  for (const std::string& item : items) joined += (joined.empty() ? "" : separator) + item;
  return joined;
}

std::string ListInExactRoom(const std::string& ansi, const std::string& separator) {
  const auto room = std::make_unique<char[]>(3 * ansi.size() + separator.size() * (ansi.size() + 1));
  return std::string(room.get(), PutOneLineUtf8List(room.get(), ansi, separator));
}

TEST(ListConversion, GivesEachLineAsItsOwnFieldJoinedBySeparators) {
  const std::string cases[] = {
      "",
      "\r\n",
      "\r\n\r\n\n\r",
      "one",
      "one\r\ntwo",
      "one\rtwo\nthree",
      "one\r\n\r\ntwo\r\n",
      "\r\n  \r\n\t\r\nlast",
      " one \r\n two\t\r\n  ",
      "tab before the end\t\r\nnext",
      "a\x01\r\nb\x7F\nc",
      "M\xFCller, Hans-J\xFCrgen\r\n\xC5ngstr\xF6m, E",
      "a first item well over sixteen bytes\r\nand a second one as long as that",
      std::string(20, '\xE9') + "\r\n" + std::string(20, ' ') + "\r\nx",
  };
  for (const std::string separator : {"\n", "; ", "\r\nKW  - ", "a separator over sixteen bytes"}) {
    for (const std::string& c : cases) EXPECT_EQ(ListInExactRoom(c, separator), ListOneByOne(c, separator)) << c;
  }
}

// A line end at each place of a text several blocks long, and two items
// ending at each place of a block.
TEST(ListConversion, SplitsAtLineEndsAtEveryBlockOffset) {
  const std::string base = "abcdefgh ijklmno pqrstuv wxyz! 0123456789 ABCDEFG";
  const std::string ends[] = {"\r\n", "\n", "\r", " \r\n ", "\r\n\r\n", "\t\r", "\xE9\r\n"};
  for (const std::string& end : ends) {
    for (std::size_t at = 0; at <= base.size(); ++at) {
      const std::string text = base.substr(0, at) + end + base.substr(at);
      EXPECT_EQ(ListInExactRoom(text, "; "), ListOneByOne(text, "; ")) << '"' << text << '"';
      const std::string two = base.substr(0, at) + end + base.substr(0, at) + end;
      EXPECT_EQ(ListInExactRoom(two, "; "), ListOneByOne(two, "; ")) << '"' << two << '"';
    }
  }
}

// A plain list (printable ASCII and single blanks, lines parted by CR LF
// alone) is written as the conversion joins it, a CR LF at every place of
// a block and its next byte; any other list is told as not plain.
TEST(PlainList, IsTheListAsConvertedOrToldNotPlain) {
  const auto plain = [](const std::string& ansi) {
    std::string out(ansi.size(), '\0');
    char* const end = PutPlainList(out.data(), ansi, ',', ' ');
    return end == nullptr ? std::string("not plain") : std::string(out.data(), end);
  };
  const std::string base = "abcdefgh ijklmno pqrstuv wxyz! 0123456789 ABCDEFG~";
  for (std::size_t at = 1; at < base.size(); ++at) {
    if (base[at - 1] == ' ' || base[at] == ' ') continue;
    const std::string text = base.substr(0, at) + "\r\n" + base.substr(at);
    EXPECT_EQ(plain(text), ListInExactRoom(text, ", ")) << text;
    const std::string two = base.substr(0, at) + "\r\n" + base.substr(0, at) + "\r\n" + base.substr(at);
    EXPECT_EQ(plain(two), ListInExactRoom(two, ", ")) << two;
    // Each flaw at that place makes the list no plain one.
    for (const std::string flaw : {"\r", "\n", "\n\r", " \r\n", "\r\n ", "\r\n\r\n", "  ", "\t", "\x01", "\x7F",
                                   "\x80", "\xE9"}) {
      EXPECT_EQ(plain(base.substr(0, at) + flaw + base.substr(at)), "not plain") << at << " " << flaw;
    }
  }
  EXPECT_EQ(plain("one"), "one");
  for (const std::string ends : {"", " one", "one ", "\r\none", "one\r\n", "\none", "one\r"})
    EXPECT_EQ(plain(ends), "not plain") << ends;
}

}  // namespace
