// refimport's reading of an input file: the text its transfer routine hands
// the filters, at every block size.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "input.h"
#include "support/fixtures.h"
#include "support/memory_stream.h"

namespace {

// Default settings: the line ends and the character set are both worked out from the file's
// content.
const InputSettings Auto{};
// Neither line ends nor characters are converted, so even a byte order mark comes through as plain
// bytes.
const InputSettings AsIs1252{LineEnds::AsIs, "windows-1252"};

// Fixes the character set only. Line ends stay on Auto, which is why the UTF-16 case below expects
// "x\n" to arrive as "x\r\n".
InputSettings Encoding(const std::string& name) { return {LineEnds::Auto, name}; }

struct Drained {
  std::string text;
  long replaced = 0;
  // Holds the answer after the last refill that brought bytes, so true means the end was known
  // before an empty refill showed it. It stays false for an empty file.
  bool atKnownEnd = false;
};

// The parameter is the block size, so every TEST_P here runs once for each size and must give the
// same text at all of them.
class InputFileTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  void TearDown() override { std::remove(path_.c_str()); }

  // Everything the transfer routine delivers, refill by refill, as a filter
  // takes it.
  Drained Read(const std::string& content, const InputSettings& settings) {
    WriteFile(path_, content);
    // The size is narrowed to 16 bits, so a block size above 65535 would be cut without notice.
    InputFile input(path_, settings, static_cast<std::uint16_t>(GetParam()));
    EXPECT_TRUE(input.IsOpen()) << input.Error();
    Drained d;
    TextRecord& record = input.Record();
    for (;;) {
      EXPECT_EQ(record.TransferRoutine(&record), 0);
      EXPECT_LE(record.DataEnd, GetParam());
      // A refill that adds nothing past ReadPos is the end of the input; the routine itself still
      // returns 0 then.
      if (record.DataEnd == record.ReadPos) break;
      d.text.append(record.BufferAddr + record.ReadPos, record.DataEnd - record.ReadPos);
      // Marks the block as taken before the next refill and before AtKnownEnd is asked. Left out,
      // the loop would not tell the routine that its bytes were used.
      record.ReadPos = record.DataEnd;
      d.atKnownEnd = input.AtKnownEnd();
    }
    // Position counts bytes as delivered, not as stored: "a\nb" is three bytes in the file but
    // four here, once its LF has become CR LF.
    EXPECT_EQ(input.Position(), d.text.size());
    d.replaced = input.Replaced();
    return d;
  }
  std::string Text(const std::string& content, const InputSettings& settings = Auto) {
    return Read(content, settings).text;
  }

  // The process id keeps test processes running side by side from overwriting each other's file.
  std::string path_ = "/tmp/refimport-input-" + std::to_string(getpid());
};

TEST_P(InputFileTest, LineEnds) {
  struct Case {
    const char* name;
    std::string input;
    InputSettings settings;
    std::string expected;
  };
  // With Auto, the first line end settles the matter: after a CR LF or a bare CR, a later bare LF
  // is left alone, while a file whose first end is LF gets a CR before each bare LF.
  const std::vector<Case> cases = {
      {"CR LF file unchanged, a later bare LF too", "a\r\nb\nc", Auto, "a\r\nb\nc"},
      {"bare CR file unchanged", "a\rb\nc\r", Auto, "a\rb\nc\r"},
      {"Unix file: every bare LF becomes CR LF", "a\nb\n\nc", Auto, "a\r\nb\r\n\r\nc"},
      {"Unix file keeps its CR LF and lone CR", "a\nb\r\nc\rd\n", Auto, "a\r\nb\r\nc\rd\r\n"},
      {"no line end at all", "abc", Auto, "abc"},
      {"as-is keeps bare LF", "a\nb\n", {LineEnds::AsIs, "auto"}, "a\nb\n"},
      {"empty file", "", Auto, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.input, c.settings), c.expected) << c.name;
}

TEST_P(InputFileTest, CharacterSets) {
  struct Case {
    const char* name;
    std::string input;
    InputSettings settings;
    std::string expected;
  };
  // The literal before "b" is split because b is a hex digit and would be read as part of the \x80
  // escape. The UTF-16 string needs its explicit length of 6, since its zero bytes would otherwise
  // end it early.
  const std::vector<Case> cases = {
      {"Windows-1252 passes", "M\xDCller \x80", Auto, "M\xDCller \x80"},
      {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" "M\xC3\xBCller", Auto, "M\xFCller"},
      {"UTF-8 without one", "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xE2\x80\x93 \xC5\xA0", Auto, "Gr\xFC\xDF \x80 \x96 \x8A"},
      {"a mark alone", "\xEF\xBB\xBF", Auto, ""},
      {"four-byte UTF-8 has no Windows-1252 form", "a\xF0\x9F\x98\x80" "b", Auto, "a?b"},
      {"U+0081 stays the byte 0x81", "\xC2\x81\xC3\xA9", Auto, "\x81\xE9"},
      {"a sequence cut by the file's end: Windows-1252", "abc\xC3", Auto, "abc\xC3"},
      {"overlong form: Windows-1252", "\xC0\xAF\xC3\xA9", Auto, "\xC0\xAF\xC3\xA9"},
      {"cp850", "M\x81ller \x8F" "ngstr\x94m", Encoding("cp850"), "M\xFCller \xC5ngstr\xF6m"},
      {"named UTF-8 drops the mark too", "\xEF\xBB\xBFx", Encoding("utf-8"), "x"},
      {"UTF-16 through iconv, its line ends too", std::string("\xFF\xFEx\0\n\0", 6), Encoding("UTF-16"), "x\r\n"},
      {"as-is and Windows-1252: the bytes unchanged", "\xEF\xBB\xBF\n\xC3\xA9\x81\x1A", AsIs1252,
       "\xEF\xBB\xBF\n\xC3\xA9\x81\x1A"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.input, c.settings), c.expected) << c.name;
}

TEST_P(InputFileTest, CutAtEveryBlockEdge) {
  // A UTF-8 sequence of each length and a CR LF, shifted across every
  // position of a block.
  for (std::size_t shift = 0; shift < 14; ++shift) {
    const std::string pad(shift, 's');
    // The leading "L\n" makes this a Unix file whatever the padding, so the bare LFs gain a CR
    // while the CR LF already there must not gain a second one, even when a block ends between its
    // two bytes.
    const std::string unix = "L\n" + pad + "\xC3\xA9\xE2\x82\xAC\r\n\xF0\x9F\x98\x80\n" + pad + "\r\n";
    EXPECT_EQ(Text(unix), "L\r\n" + pad + "\xE9\x80\r\n?\r\n" + pad + "\r\n") << shift;
    // Here the first line end is CR LF, so only the two-byte character changes length.
    const std::string dos = "L\r\n" + pad + "\xC3\xA9\r\n";
    EXPECT_EQ(Text(dos), "L\r\n" + pad + "\xE9\r\n") << shift;
  }
}

TEST_P(InputFileTest, TheFirst64KiBDecideTheCharacterSet) {
  const std::size_t start = InputFile::PreviewSize;
  // Valid UTF-8 up to the edge, and a sequence cut by it: UTF-8.
  const std::string cut = std::string(start - 1, 'a') + "\xC3\xA9";
  // The 0xC3 is the last byte of the start and 0xA9 the first one after it, so the cut sequence
  // must neither count against UTF-8 nor be lost.
  EXPECT_EQ(Text(cut), std::string(start - 1, 'a') + "\xE9");
  // A byte that is not valid UTF-8 after that start is taken as Windows-1252.
  const std::string late = "\xC3\xA9" + std::string(start, 'b') + "\xE9t\xC3(\xC3";
  // The é at the front settles on UTF-8. The later 0xE9, the 0xC3 before "(" and the 0xC3 at the
  // file's end each pass through as single bytes.
  EXPECT_EQ(Text(late), "\xE9" + std::string(start, 'b') + "\xE9t\xC3(\xC3");
  // Nothing above 0x7F in the start: Windows-1252 throughout.
  const std::string ascii = std::string(start, 'c') + "\xC3\xA9";
  EXPECT_EQ(Text(ascii), ascii);
}

TEST_P(InputFileTest, CharactersWindows1252LacksAreTransliteratedAndCounted) {
  // Ł, ő (Latin), α (Greek), → (an arrow), 中 (no transliteration).
  const Drained d = Read("\xC5\x81\xC5\x91 \xCE\xB1 \xE2\x86\x92 \xE4\xB8\xAD \xC3\xA9", Auto);
  EXPECT_EQ(d.text, "Lo a -> ? \xE9");
  // Counts characters, not output bytes: the arrow becomes two bytes but counts once, and é, which
  // Windows-1252 has, does not count.
  EXPECT_EQ(d.replaced, 5);
  EXPECT_EQ(Read("\xE9t\xE9", Auto).replaced, 0);
  EXPECT_EQ(Read("\xB0\xC9", Encoding("cp850")).text, "??");  // box drawing
  EXPECT_EQ(Read("\xB0\xC9", Encoding("cp850")).replaced, 2);
}

TEST_P(InputFileTest, TheEndIsKnownOnceTheLastByteIsTaken) {
  EXPECT_TRUE(Read("a\nb\n", Auto).atKnownEnd);
  // The last character shrinks from two bytes to one, so the end has to be recognised from what
  // was read, not from the length delivered.
  EXPECT_TRUE(Read("\xC3\xA9x\xC3\xA9", Auto).atKnownEnd);
  EXPECT_TRUE(Read(std::string(3000, 'x'), AsIs1252).atKnownEnd);
  // Past the start, a file that needs no conversion is read straight into the buffer.
  const Drained big = Read(std::string(70000, 'x') + "\r\n", AsIs1252);
  EXPECT_EQ(big.text, std::string(70000, 'x') + "\r\n");
  EXPECT_TRUE(big.atKnownEnd);
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, InputFileTest, ::testing::ValuesIn(MemoryStream::BlockSizes));

TEST(InputFile, ThePreviewIsTheStartAsTheFilterReadsItAndLosesNothing) {
  const std::string path = "/tmp/refimport-preview-" + std::to_string(getpid());
  const std::string content = "\xEF\xBB\xBFone\ntwo \xC3\xA9\n" + std::string(70000, 'z');
  WriteFile(path, content);
  InputFile input(path);
  EXPECT_EQ(input.Encoding(), "UTF-8");
  const std::string preview = input.Preview();
  // These 14 bytes are "one" and CR LF (5), "two " (4), é (1), CR LF (2) and two of the z's.
  EXPECT_EQ(preview.substr(0, 14), "one\r\ntwo \xE9\r\nzz");
  EXPECT_EQ(preview.size(), InputFile::PreviewSize - 3 - 1 + 2);  // no mark; one é; two CRs
  // A second call gives the same text, so looking at the preview does not use it up.
  EXPECT_EQ(input.Preview(), preview);
  TextRecord& record = input.Record();
  // Unlike Read above, this loop leaves ReadPos alone and takes each block from the start of the
  // buffer, ending when DataEnd is 0.
  std::string text;
  while (record.TransferRoutine(&record) == 0 && record.DataEnd > 0) text.append(record.BufferAddr, record.DataEnd);
  EXPECT_EQ(text, "one\r\ntwo \xE9\r\n" + std::string(70000, 'z'));
  EXPECT_EQ(input.Replaced(), 0);
  std::remove(path.c_str());
}

TEST(InputFile, AnUnknownCharacterSetIsNamed) {
  // /dev/null can be opened, so the failure has to come from the character set's name.
  InputFile input("/dev/null", Encoding("no-such-set"));
  EXPECT_FALSE(input.IsOpen());
  EXPECT_NE(input.Error().find("no-such-set"), std::string::npos);
  EXPECT_TRUE(KnownEncoding("cp850"));
  EXPECT_TRUE(KnownEncoding("auto"));
  EXPECT_FALSE(KnownEncoding("no-such-set"));
}

}  // namespace
