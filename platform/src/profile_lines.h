// How a profile (INI) file is read: line by line in blocks, whatever the
// length of a line, each line found to be a section header, a key line or
// anything else as its bytes go by. Shared by the reading and the writing
// routines so that both agree on what they find.
//
// A line ends at CR LF, CR or LF; every other byte (Ctrl-Z, NUL) belongs to
// the line. A UTF-8 byte order mark at the start of the file is not part of
// the first line's text. Blanks are space and tab.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::ini {

// Without blanks (space, tab, CR, LF) at either end.
std::string_view TrimBlanks(std::string_view s);

// Whether a name, fed character by character with blanks around it, equals
// the wanted one without regard to case.
class NameMatch {
 public:
  explicit NameMatch(std::string_view wanted) : wanted_(wanted) {}
  void Reset();
  void Put(char c);
  bool Matches() const { return !failed_ && committed_ == wanted_.size(); }
  bool Failed() const { return failed_; }

 private:
  std::string_view wanted_;  // without blanks at either end
  std::size_t pos_ = 0, committed_ = 0;
  bool started_ = false, tentative_ = false, failed_ = false;
};

// What one line is: "[name]" (first non-blank "[", name up to "]" or the
// line's end), "key=value" (key up to the first "="), or anything else.
class LineShape {
 public:
  LineShape(std::string_view section, std::string_view key) : section_(section), key_(key) {}
  void Start(std::uint64_t offset);  // the line's text begins at offset
  void Feed(const char* bytes, std::size_t count);
  // Nothing later in the line can change the answers below.
  bool Settled() const;

  bool Blank() const { return blank_; }
  bool Header() const { return phase_ >= Section && phase_ <= AfterSection; }
  bool HeaderMatches() const { return Header() && section_.Matches(); }
  bool KeyMatches() const { return phase_ >= Value && key_.Matches(); }
  // Where the value begins: past the "=" and the blanks after it.
  std::uint64_t ValueFrom() const { return valueFrom_; }
  // The value's leading decimal digits, 0 when it has none.
  unsigned Number() const { return number_; }

 private:
  enum Phase { Lead, Section, AfterSection, KeyName, Value, Digits, Done };
  void Put(char c);

  NameMatch section_, key_;
  Phase phase_ = Lead;
  bool blank_ = true;
  std::uint64_t offset_ = 0, valueFrom_ = 0;
  unsigned number_ = 0;
};

// Where a line lies in the file: its text [start, textEnd), its end
// (terminator included) and the terminator itself ("" for the last line
// without one).
struct Line {
  std::uint64_t start = 0, textEnd = 0, end = 0;
  std::string_view terminator;
};

// Reads a file descriptor from its current position in blocks of its own.
class LineScanner {
 public:
  explicit LineScanner(int fd) : fd_(fd) {}
  // Feeds the next line to shape; false at the end of the data and after a
  // read error (then Error() is its errno).
  bool Next(LineShape& shape, Line& line);
  int Error() const { return error_; }

 private:
  bool Fill();

  int fd_;
  int error_ = 0;
  bool ended_ = false;
  std::uint64_t base_ = 0;  // the file offset of buffer_[0]
  std::size_t pos_ = 0, end_ = 0;
  char buffer_[65536];
};

}  // namespace platform::ini
