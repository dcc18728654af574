// The line rules every filter reads its input by.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/memory_stream.h"
#include "textread.h"

namespace {

class TextReadTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  void SetUp() override { PendingIoError = 0; }
  void TearDown() override { PendingIoError = 0; }
};

// Every line of the input, read with "read a line" into a NUL-terminated
// buffer, until the end test answers true.
std::vector<std::string> NulLines(const std::string& data, std::size_t block) {
  MemoryStream stream(data, block);
  std::vector<std::string> lines;
  static char line[NulLineCapacity + 1];
  while (!AtEnd(stream.Record(), false) && lines.size() < 100) {
    ReadLine(stream.Record(), line);
    SkipLine(stream.Record());
    lines.emplace_back(line, std::strlen(line));
  }
  return lines;
}

std::vector<std::string> ShortLines(const std::string& data, std::size_t block) {
  MemoryStream stream(data, block);
  std::vector<std::string> lines;
  ShortText line;
  while (!AtEnd(stream.Record(), true) && lines.size() < 100) {
    ReadLine(stream.Record(), line);
    SkipLine(stream.Record());
    lines.emplace_back(line.Chars, line.Length);
  }
  return lines;
}

using Lines = std::vector<std::string>;

TEST_P(TextReadTest, LineEnds) {
  const std::size_t block = GetParam();
  struct Case {
    const char* name;
    std::string input;
    Lines lines;
  };
  const std::vector<Case> cases = {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"bare CR", "one\rtwo\r", {"one", "two"}},
      {"bare LF is no line end", "one\ntwo\n", {"one\ntwo\n"}},
      {"LF CR", "one\n\rtwo", {"one\n", "two"}},
      {"CR CR LF gives an empty line", "one\r\r\ntwo", {"one", "", "two"}},
      {"last line without terminator", "one\r\ntwo", {"one", "two"}},
      {"Ctrl-Z ends the data", std::string("one\r\ntw\x1A" "after\r\n"), {"one", "tw"}},
      {"Ctrl-Z right after CR", std::string("one\r\x1A" "x"), {"one"}},
      {"empty input", "", {}},
      {"NUL is an ordinary byte", std::string("a\0b\r\n", 5), {"a"}},
  };
  for (const Case& c : cases) EXPECT_EQ(NulLines(c.input, block), c.lines) << c.name;
  EXPECT_EQ(ShortLines(std::string("a\0b\r\n", 5), block), Lines{std::string("a\0b", 3)});
}

TEST_P(TextReadTest, LongLinesAreCutAtTheLimit) {
  const std::size_t block = GetParam();
  const std::string exact(NulLineCapacity, 'x');
  EXPECT_EQ(NulLines(exact + "\r\nnext", block), (Lines{exact, "next"}));
  EXPECT_EQ(NulLines(exact + "y\r\nnext", block), (Lines{exact, "next"}));
  EXPECT_EQ(NulLines(std::string(20000, 'z') + "\n", block), Lines{std::string(NulLineCapacity, 'z')});

  const std::string short255(255, 's');
  EXPECT_EQ(ShortLines(short255 + "\r\nnext", block), (Lines{short255, "next"}));
  EXPECT_EQ(ShortLines(short255 + "t\rnext", block), (Lines{short255, "next"}));
}

// The line reader scans several bytes at once; a CR or Ctrl-Z is found at
// every offset, after and before bytes that differ from them by one bit or
// by one (0x0C, 0x0E, 0x8D, 0x19, 0x1B, 0x9A, and NUL, 0x80, 0xFF).
TEST_P(TextReadTest, StopBytesAreFoundAtEveryOffset) {
  const std::size_t block = GetParam();
  const std::string nearMisses("\x0C\x0E\x8D\x19\x1B\x9A\x00\x80\xFF\x0Cxy\x0E\x1B\x8D\x9A\x19\x80", 18);
  for (std::size_t offset = 0; offset < nearMisses.size(); ++offset) {
    const std::string head = nearMisses.substr(0, offset);
    const std::string tail = nearMisses.substr(offset);
    const Lines beforeCtrlZ = head.empty() ? Lines{} : Lines{head};  // Ctrl-Z first: at the end at once
    EXPECT_EQ(ShortLines(head + "\r\n" + tail, block), (Lines{head, tail})) << "CR at " << offset;
    EXPECT_EQ(ShortLines(head + "\x1A" + tail, block), beforeCtrlZ) << "Ctrl-Z at " << offset;
    EXPECT_EQ(ShortLines(head + "\r\x1A" + tail, block), (Lines{head})) << "CR, Ctrl-Z at " << offset;
  }
}

// What each line read leaves: all of the line buffer (its text and what
// was there before), the bytes consumed, the refills and the flushes so
// far, and the pending failure.
struct LineTrace {
  std::string line;
  std::size_t consumed;
  int refills;
  int flushes;
  std::uint16_t error;
  bool holdsYOrNul;
  bool operator==(const LineTrace&) const = default;
};

void PrintTo(const LineTrace& t, std::ostream* os) {
  *os << "{\"" << t.line << "\", " << t.consumed << ", " << t.refills << ", " << t.flushes << ", " << t.error << ", "
      << t.holdsYOrNul << "}";
}

std::vector<LineTrace> TraceLines(const std::string& data, std::size_t block, bool whole, int failAt) {
  PendingIoError = 0;
  static int flushes;
  flushes = 0;
  MemoryStream stream(data, block);
  stream.FailAtRefill(failAt, 100);
  stream.Record().FlushRoutine = [](TextRecord*) -> std::uint16_t { return ++flushes, 0; };
  std::vector<LineTrace> trace;
  ShortText line;
  std::memset(line.Chars, '#', sizeof line.Chars);
  while (!AtEnd(stream.Record(), true) && trace.size() < 100) {
    bool holds;
    if (whole) {
      holds = ReadWholeLine(stream.Record(), line, 'Y');
    } else {
      ReadLine(stream.Record(), line);
      SkipLine(stream.Record());
      const std::string text(line.Chars, line.Length);
      holds = text.find('Y') != std::string::npos || text.find('\0') != std::string::npos;
    }
    trace.push_back({std::to_string(line.Length) + ":" + std::string(line.Chars, sizeof line.Chars), stream.Consumed(),
                     stream.Refills(), flushes, PendingIoError, holds});
  }
  PendingIoError = 0;
  return trace;
}

// The one-pass read gives what the two calls give, and writes no more of
// the line buffer, wherever the line end, the Ctrl-Z, the block end and the
// 255-character limit fall, and after a failed refill; the scan's 16-byte
// steps are crossed by lines of every length up to 70, after longer ones,
// with the watched character or a NUL at places along them.
// Inputs for the whole-line reads: line ends, Ctrl-Z, the 255-character
// limit, and lines of every length up to 70 with the watched character or
// a NUL at places along them.
std::vector<std::string> WholeLineInputs() {
  std::vector<std::string> inputs = {"one\r\ntwo\r\n", "one\rtwo\r", "one\n\rtwo", "one\r\r\ntwo", "one\r\ntwo",
                                     std::string("one\r\ntw\x1A" "after\r\n"), std::string("one\r\x1A" "x"), "",
                                     std::string("a\0b\r\n", 5), std::string(255, 's') + "\r\nnext",
                                     std::string(254, 's') + "\r\nnext", std::string(256, 's') + "\rnext",
                                     std::string(300, 's') + "\x1A", std::string(255, 's') + "\x1A"};
  const std::string filler("\x0C\x0E\x8D\x19\x1B\x9A\x00\x80\xFF abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", 71);
  for (std::size_t length = 0; length <= 70; ++length) {
    inputs.push_back(filler.substr(0, length) + "\r\n" + filler);
    inputs.push_back(filler.substr(0, length) + "\x1A" + filler);
    inputs.push_back(std::string(100, 'w') + "\r\n" + filler.substr(0, length) + "\r\n" + filler);
    inputs.push_back(std::string(length, 'w') + "\rY");  // the Y after the line end is the next line's
    for (std::size_t at = 0; at < length; at += 3) {
      for (const char c : {'Y', '\0'}) {
        std::string line(length, 'w');
        line[at] = c;
        inputs.push_back(line + "\r\nww");
      }
    }
  }
  return inputs;
}

TEST_P(TextReadTest, ReadWholeLineIsReadLineThenSkipLine) {
  const std::size_t block = GetParam();
  for (const std::string& input : WholeLineInputs()) {
    for (int failAt : {0, 2}) {
      EXPECT_EQ(TraceLines(input, block, true, failAt), TraceLines(input, block, false, failAt))
          << input.size() << " bytes, failing at refill " << failAt;
    }
  }
}

// What the in-place read answers for each line, or (inPlace false) what
// ReadWholeLine leaves in the line buffer, with the bytes consumed, the
// refills, the flushes and the pending failure after it.
using InPlaceRead = LineInPlace (*)(TextRecord&, ShortText&, char);

std::vector<LineTrace> TraceLinesInPlace(const std::string& data, std::size_t block, bool inPlace, bool flushing,
                                         int failAt, InPlaceRead read = ReadWholeLineInPlace) {
  PendingIoError = 0;
  static int flushes;
  flushes = 0;
  MemoryStream stream(data, block);
  stream.FailAtRefill(failAt, 100);
  if (flushing) stream.Record().FlushRoutine = [](TextRecord*) -> std::uint16_t { return ++flushes, 0; };
  std::vector<LineTrace> trace;
  ShortText line;
  while (!AtEnd(stream.Record(), true) && trace.size() < 100) {
    std::string text;
    bool holds;
    if (inPlace) {
      const LineInPlace got = read(stream.Record(), line, 'Y');
      text.assign(got.Chars, got.Length);
      holds = got.Seen;
      EXPECT_TRUE(!got.MoreAhead || !AtEnd(stream.Record(), true)) << "more said to follow";
    } else {
      holds = ReadWholeLine(stream.Record(), line, 'Y');
      text.assign(line.Chars, line.Length);
    }
    trace.push_back({text, stream.Consumed(), stream.Refills(), flushes, PendingIoError, holds});
  }
  PendingIoError = 0;
  return trace;
}

// The line read in place is the line the copy gives, with the same effect
// on the stream, wherever the block ends fall; with a flush routine it is
// the copy.
TEST_P(TextReadTest, ReadWholeLineInPlaceGivesTheLineTheCopyGives) {
  const std::size_t block = GetParam();
  std::vector<std::string> inputs = WholeLineInputs();
  for (std::size_t length = 0; length <= 40; ++length) {  // lines on both sides of the scan's blocks
    inputs.push_back(std::string(length, 'w') + "\r\n" + std::string(length + 17, 'v') + "\r" + std::string(3, 'u'));
    inputs.push_back(std::string(length, 'Y') + "\r\r\n" + std::string(40 - length, '\0') + "\x1A");
  }
  for (const std::string& input : inputs) {
    for (const bool flushing : {false, true}) {
      for (int failAt : {0, 2}) {
        EXPECT_EQ(TraceLinesInPlace(input, block, true, flushing, failAt),
                  TraceLinesInPlace(input, block, false, flushing, failAt))
            << input.size() << " bytes, flushing " << flushing << ", failing at refill " << failAt;
      }
    }
  }
}

// Inputs for the inline reads, which scan up to sixteen blocks of sixteen
// where 256 bytes or more follow the line's start: lines of every length
// around the block edges and the 255-character limit, the watched character
// or a NUL at places along them and after their ends, with more than 256
// bytes after them.
std::vector<std::string> LongLineInputs() {
  const std::string tail = std::string(300, 't') + "\r\n";
  std::vector<std::string> inputs = WholeLineInputs();
  for (std::size_t length = 0; length <= 260; ++length) {
    const std::string line(length, 'w');
    for (const char* end : {"\r\n", "\r", "\x1A", "\rY"}) inputs.push_back(line + end + tail);
    inputs.push_back(line + std::string("\r\n\0", 3) + tail);  // the NUL is the next line's
    for (const std::size_t at : {std::size_t{0}, length / 2, length - 1, std::size_t{4}, std::size_t{5},
                                 std::size_t{15}, std::size_t{16}, std::size_t{239}}) {
      if (at >= length) continue;
      for (const char c : {'Y', '\0', '\r', '\x1A'}) {
        std::string marked = line;
        marked[at] = c;
        inputs.push_back(marked + "\r\n" + tail);
      }
    }
  }
  return inputs;
}

TEST_P(TextReadTest, ReadLineInPlaceInlineGivesTheLineTheCopyGives) {
  const std::size_t block = GetParam();
  for (const std::string& input : LongLineInputs()) {
    for (const bool flushing : {false, true}) {
      EXPECT_EQ(TraceLinesInPlace(input, block, true, flushing, 0, ReadLineInPlaceInline),
                TraceLinesInPlace(input, block, false, flushing, 0))
          << input.size() << " bytes, flushing " << flushing;
    }
  }
}

using CopyingRead = LineInPlace (*)(TextRecord&, char, std::size_t, char*);

// Each line read by the copying read where it takes it (its characters
// from the sixth on must then be in the copy), else, with nothing consumed,
// by ReadWholeLineInPlace; traced as TraceLinesInPlace traces.
std::vector<LineTrace> TraceLinesCopying(const std::string& data, std::size_t block, bool flushing, CopyingRead read) {
  PendingIoError = 0;
  static int flushes;
  flushes = 0;
  MemoryStream stream(data, block);
  if (flushing) stream.Record().FlushRoutine = [](TextRecord*) -> std::uint16_t { return ++flushes, 0; };
  std::vector<LineTrace> trace;
  ShortText line;
  char copy[256];
  while (!AtEnd(stream.Record(), true) && trace.size() < 100) {
    const std::size_t before = stream.Consumed();
    LineInPlace got = read(stream.Record(), 'Y', 5, copy);
    if (got.Chars != nullptr) {
      EXPECT_GE(got.Length, 5u);
      EXPECT_EQ(std::string(copy, got.Length - 5u), std::string(got.Chars + 5, got.Length - 5u));
      EXPECT_TRUE(!got.MoreAhead || !AtEnd(stream.Record(), true)) << "more said to follow";
    } else {
      EXPECT_EQ(stream.Consumed(), before) << "a line not taken is not consumed";
      got = ReadWholeLineInPlace(stream.Record(), line, 'Y');
    }
    trace.push_back({std::string(got.Chars, got.Length), stream.Consumed(), stream.Refills(), flushes,
                     PendingIoError, got.Seen});
  }
  PendingIoError = 0;
  return trace;
}

// The copying reads, inline and portable, give the lines the copy gives,
// and their texts past the tag columns in the copy.
TEST_P(TextReadTest, ReadLineCopyingGivesTheLineAndItsTextPastTheTagColumns) {
  const std::size_t block = GetParam();
  for (const std::string& input : LongLineInputs()) {
    for (const bool flushing : {false, true}) {
      const std::vector<LineTrace> copied = TraceLinesInPlace(input, block, false, flushing, 0);
      EXPECT_EQ(TraceLinesCopying(input, block, flushing, ReadLineCopyingInline), copied)
          << input.size() << " bytes, flushing " << flushing;
      EXPECT_EQ(TraceLinesCopying(input, block, flushing, ReadWholeLineCopying), copied)
          << input.size() << " bytes, flushing " << flushing;
    }
  }
}

// The inline reads look closely only at a block that holds a control byte
// (below 0x20) or the watched character: lines with a control byte that
// ends nothing (and bytes just past the control range) in one block, and
// the watched character, a NUL or nothing in the same block, an earlier or
// a later one, in the tag columns or past them.
std::vector<std::string> NotableByteInputs() {
  const std::string tail = std::string(300, 't') + "\r\n";
  const std::string others("\t\n\x01\x0C\x0E\x19\x1B\x1F \x7F\x9F\xE0", 12);
  std::vector<std::string> inputs;
  for (const std::size_t length : {3u, 9u, 21u, 37u, 40u, 64u, 79u, 100u, 254u}) {
    for (const char c : others) {
      for (const std::size_t at : {std::size_t{0}, std::size_t{2}, length / 2, length - 1}) {
        for (const std::size_t mark : {std::size_t{1}, std::size_t{6}, length - 1 - length / 3, length}) {
          for (const char m : {'Y', '\0'}) {
            std::string line(length, 'w');
            if (mark < length) line[mark] = m;
            line[at] = c;
            inputs.push_back(line + "\r\n" + tail);
          }
        }
      }
    }
  }
  return inputs;
}

TEST_P(TextReadTest, TheInlineReadsSeeThroughOtherControlBytes) {
  const std::size_t block = GetParam();
  for (const std::string& input : NotableByteInputs()) {
    const std::vector<LineTrace> copied = TraceLinesInPlace(input, block, false, false, 0);
    EXPECT_EQ(TraceLinesInPlace(input, block, true, false, 0, ReadLineInPlaceInline), copied) << input.size() << " bytes";
    EXPECT_EQ(TraceLinesCopying(input, block, false, ReadLineCopyingInline), copied) << input.size() << " bytes";
  }
}

TEST(TextRead, ALineInTheBufferIsReadInPlace) {
  PendingIoError = 0;
  MemoryStream stream("first\r\nsecond line\r\nthird");
  ShortText line;
  ASSERT_FALSE(AtEnd(stream.Record(), true));  // fills the buffer
  const LineInPlace first = ReadWholeLineInPlace(stream.Record(), line, 'Y');
  EXPECT_EQ(first.Chars, stream.Record().BufferAddr);
  EXPECT_EQ(std::string(first.Chars, first.Length), "first");
  const LineInPlace second = ReadWholeLineInPlace(stream.Record(), line, 'Y');
  EXPECT_EQ(second.Chars, stream.Record().BufferAddr + 7);
  EXPECT_EQ(std::string(second.Chars, second.Length), "second line");
  const LineInPlace third = ReadWholeLineInPlace(stream.Record(), line, 'Y');  // its end is not in the buffer
  EXPECT_EQ(third.Chars, line.Chars);
  EXPECT_EQ(std::string(third.Chars, third.Length), "third");
}

// The NUL-terminated form alike, around its 8191-character limit.
std::vector<LineTrace> TraceNulLines(const std::string& data, std::size_t block, bool whole) {
  PendingIoError = 0;
  MemoryStream stream(data, block);
  std::vector<LineTrace> trace;
  std::vector<char> line(NulLineCapacity + 1, '#');
  while (!AtEnd(stream.Record(), true) && trace.size() < 100) {
    std::size_t n = 0;
    if (whole) {
      n = ReadWholeLine(stream.Record(), line.data());
    } else {
      ReadLine(stream.Record(), line.data());
      SkipLine(stream.Record());
      n = static_cast<std::size_t>(std::find(line.begin(), line.end(), '\0') - line.begin());
    }
    trace.push_back({std::to_string(n) + ":" + std::string(line.begin(), line.end()), stream.Consumed(),
                     stream.Refills(), 0, PendingIoError, false});
  }
  PendingIoError = 0;
  return trace;
}

TEST_P(TextReadTest, ReadWholeLineIntoANulLineIsReadLineThenSkipLine) {
  const std::size_t block = GetParam();
  for (const std::string& input :
       {std::string("one\r\ntwo\r"), std::string("a\0b\r\nc\x1A" "d"), std::string(8190, 's') + "\r\nnext",
        std::string(8191, 's') + "\r\nnext", std::string(8192, 's') + "\rnext", std::string(9000, 's') + "\x1A",
        std::string(40, 's') + "\r\n" + std::string(17, 't') + "\r"})
    EXPECT_EQ(TraceNulLines(input, block, true), TraceNulLines(input, block, false)) << input.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, TextReadTest, ::testing::ValuesIn(MemoryStream::BlockSizes));

TEST(TextRead, AnImmediateLineEndWritesOnlyTheLengthByte) {
  PendingIoError = 0;
  MemoryStream stream("\r\nx");
  ShortText line;
  line.Length = 3;
  line.Chars[0] = 'k';
  ReadLine(stream.Record(), line);
  EXPECT_EQ(line.Length, 0);
  EXPECT_EQ(line.Chars[0], 'k');
}

TEST(TextRead, AtEndAfterTheLastLineEvenWithItsTerminator) {
  PendingIoError = 0;
  MemoryStream stream("last\r\n", 1);
  EXPECT_FALSE(AtEnd(stream.Record(), false));
  ShortText line;
  ReadLine(stream.Record(), line);
  SkipLine(stream.Record());
  EXPECT_TRUE(AtEnd(stream.Record(), false));
  ReadLine(stream.Record(), line);  // reading at the end yields the empty text
  EXPECT_EQ(line.Length, 0);
}

TEST(TextRead, AStreamNotOpenForInputMakes104Pending) {
  PendingIoError = 0;
  MemoryStream stream("text\r\n");
  stream.Record().Mode = ModeClosed;
  EXPECT_TRUE(AtEnd(stream.Record(), true));
  EXPECT_EQ(PendingIoError, 104);
  EXPECT_FALSE(AtEnd(stream.Record(), false));
  ShortText line;
  ReadLine(stream.Record(), line);
  EXPECT_EQ(line.Length, 0);
  EXPECT_EQ(stream.Refills(), 0);
  PendingIoError = 0;
}

TEST(TextRead, AFailedRefillIsPendingAndStopsFurtherReading) {
  PendingIoError = 0;
  MemoryStream stream("one\r\ntwo\r\nthree\r\n", 4);
  stream.FailAtRefill(2, 100);
  char line[NulLineCapacity + 1];
  ReadLine(stream.Record(), line);
  EXPECT_STREQ(line, "one");
  EXPECT_EQ(PendingIoError, 0);
  SkipLine(stream.Record());  // needs the second block
  EXPECT_EQ(PendingIoError, 100);
  ReadLine(stream.Record(), line);
  EXPECT_STREQ(line, "");
  EXPECT_FALSE(AtEnd(stream.Record(), false));
  EXPECT_TRUE(AtEnd(stream.Record(), true));
  const int refills = stream.Refills();
  SkipLine(stream.Record());
  EXPECT_EQ(stream.Refills(), refills);
  PendingIoError = 0;
}

TEST(TextRead, TheFlushRoutineRunsAfterEachSkippedLine) {
  PendingIoError = 0;
  static int flushes;
  flushes = 0;
  MemoryStream stream("a\r\nb\r\n");
  stream.Record().FlushRoutine = [](TextRecord*) -> std::uint16_t { return ++flushes == 2 ? 7 : 0; };
  SkipLine(stream.Record());
  EXPECT_EQ(flushes, 1);
  SkipLine(stream.Record());
  EXPECT_EQ(PendingIoError, 7);
  SkipLine(stream.Record());  // nothing starts while an error is pending
  EXPECT_EQ(flushes, 2);
  PendingIoError = 0;
}

TEST(TextRead, ThePositionIsLeftAtTheFirstByteNotConsumed) {
  PendingIoError = 0;
  MemoryStream stream("abc\r\ndef");
  char line[NulLineCapacity + 1];
  ReadLine(stream.Record(), line);
  EXPECT_EQ(stream.Record().ReadPos, 3);
  SkipLine(stream.Record());
  EXPECT_EQ(stream.Record().ReadPos, 5);
}

}  // namespace
