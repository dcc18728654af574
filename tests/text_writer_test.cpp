// The listing's wrapping of long values, checked by what a wrap must be
// rather than by a copy of it: over values of words of every length, plain
// and accented, each line holds whole words in their order, fits the width
// unless it is one word alone, and the next line's first word would not
// have fitted on it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "writer.h"

namespace {

constexpr std::size_t Width = 78;

std::size_t Columns(const std::string& utf8) {
  std::size_t n = 0;
  for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = std::min(text.find(' ', pos), text.size());
    if (end > pos) words.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return words;
}

// The lines of the abstract's field in the listing of a record with that
// abstract (8-bit), the label's place blanked.
std::vector<std::string> AbstractLines(const std::string& abstract) {
  Reference ref;
  ref.status = 1;
  ref.kind = 0;
  ref.slots.assign(13, std::string());
  ref.slots[0] = "Unknown!";
  ref.slots[7] = abstract;
  StringSink out;
  auto writer = MakeWriter("text", out);
  writer->Write(ref);
  const std::string& text = out.Text();
  std::vector<std::string> lines;
  std::size_t at = text.find("\n  Abstract:");
  EXPECT_NE(at, std::string::npos) << text;
  for (++at; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Words of 1 to 70 characters, some with a letter of two UTF-8 bytes, some
// at lengths that end exactly at the width.
std::string Value(std::uint32_t seed) {
  std::string value;
  const std::size_t words = 1 + seed % 40;
  for (std::size_t i = 0; i < words; ++i) {
    seed = seed * 1103515245u + 12345u;
    const std::size_t length = (seed >> 8) % 4 == 0 ? 1 + (seed >> 12) % 70 : 1 + (seed >> 12) % 12;
    if (!value.empty()) value += ' ';
    for (std::size_t k = 0; k < length; ++k) value += ((seed >> 20) % 5 == 0 && k % 3 == 1) ? '\xE9' : 'a';
  }
  return value;
}

TEST(TextWrapping, LinesHoldWholeWordsGreedilyWithinTheWidth) {
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    const std::string value = Value(seed);
    const std::vector<std::string> lines = AbstractLines(value);
    ASSERT_FALSE(lines.empty());
    std::vector<std::string> words;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      const std::string indent(12, ' ');
      if (i == 0) {
        ASSERT_EQ(line.substr(0, 12), "  Abstract: ") << value;
      } else {
        ASSERT_EQ(line.substr(0, 12), indent) << value;
      }
      const std::string body = line.substr(12);
      ASSERT_FALSE(body.empty()) << value;
      ASSERT_NE(body.front(), ' ') << value;
      ASSERT_EQ(body.find("  "), std::string::npos) << value;
      const std::vector<std::string> these = Words(body);
      EXPECT_TRUE(Columns(line) <= Width || these.size() == 1) << line;
      if (i > 0) {
        EXPECT_GT(Columns(lines[i - 1]) + 1 + Columns(these.front()), Width) << lines[i - 1] << "\n" << line;
      }
      words.insert(words.end(), these.begin(), these.end());
    }
    std::vector<std::string> utf8Words;
    for (std::string word : Words(value)) {
      std::string utf8;
      for (const char c : word) utf8 += c == '\xE9' ? std::string("\xC3\xA9") : std::string(1, c);
      utf8Words.push_back(utf8);
    }
    EXPECT_EQ(words, utf8Words) << value;
  }
}

}  // namespace
