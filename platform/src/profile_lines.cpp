// The line scanner and line shapes of profile files.
#include "profile_lines.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/fileops.h"

namespace platform::ini {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// tolower is undefined for negative values other than EOF, so a byte above 0x7F goes through
// unsigned char first.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::string_view TrimBlanks(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

void NameMatch::Reset() {
  pos_ = committed_ = 0;
  started_ = tentative_ = failed_ = false;
}

// Blanks inside the name must be the wanted ones; blanks after it are
// dropped, which is only known at the next non-blank (tentative_).
void NameMatch::Put(char c) {
  if (failed_) return;
  if (IsBlank(c)) {
    if (!started_) return;
    // A blank counts as part of the name only where the wanted name has the same blank. For "My
    // Key", the second blank in "My  Key" sets tentative_, and the K after it fails the match.
    if (!tentative_ && pos_ < wanted_.size() && wanted_[pos_] == c) {
      ++pos_;
    } else {
      tentative_ = true;
    }
    return;
  }
  started_ = true;
  if (tentative_ || pos_ >= wanted_.size() || Lower(wanted_[pos_]) != Lower(c)) {
    failed_ = true;
    return;
  }
  // Only non-blanks move committed_, so "Key  " still matches "Key": the blanks after it leave
  // committed_ at 3.
  committed_ = ++pos_;
}

void LineShape::Start(std::uint64_t offset) {
  section_.Reset();
  key_.Reset();
  phase_ = Lead;
  blank_ = true;
  offset_ = offset;
  valueFrom_ = 0;
  number_ = 0;
}

// Lets Feed skip the rest of a long line. A failed name cannot recover, and Header() already has
// its answer by then.
bool LineShape::Settled() const {
  if (blank_) return false;
  switch (phase_) {
    case Section: return section_.Failed();
    case KeyName: return key_.Failed();
    case AfterSection:
    case Done: return true;
    default: return false;
  }
}

void LineShape::Feed(const char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count && !Settled(); ++i) Put(bytes[i]);
}

void LineShape::Put(char c) {
  const std::uint64_t at = offset_++;
  if (!IsBlank(c)) blank_ = false;
  switch (phase_) {
    case Lead:
      if (IsBlank(c)) return;
      if (c == '[') {
        phase_ = Section;
        return;
      }
      phase_ = KeyName;
      [[fallthrough]];
    case KeyName:
      if (c != '=') {
        key_.Put(c);
        return;
      }
      phase_ = Value;
      // Value moves this on past each blank, so for "a= 5" starting at offset 0 it goes from 2 to
      // 3. With nothing after the "=" it stays at the end of the text.
      valueFrom_ = at + 1;
      return;
    case Section:
      if (c == ']')
        phase_ = AfterSection;
      else
        section_.Put(c);
      return;
    case Value:
      if (IsBlank(c)) {
        valueFrom_ = at + 1;
        return;
      }
      phase_ = Digits;
      [[fallthrough]];
    case Digits:
      // Reading stops at the first other character: "12ab" gives 12 and "-5" gives 0. Longer
      // numbers wrap around as unsigned arithmetic does.
      if (c >= '0' && c <= '9')
        number_ = number_ * 10u + static_cast<unsigned>(c - '0');
      else
        phase_ = Done;
      return;
    case AfterSection:
    case Done: return;
  }
}

bool LineScanner::Fill() {
  if (pos_ < end_) return true;
  if (ended_) return false;
  // The whole block has been used here, so its size must be added before end_ is cleared; the file
  // offsets of later lines depend on it.
  base_ += end_;
  pos_ = end_ = 0;
  ssize_t n;
  do {
    const int injected = FileOpFault(FileOp::Read);
    if (injected != 0) {
      errno = injected;
      n = -1;
      break;
    }
    n = read(fd_, buffer_, sizeof buffer_);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    // Set for an error as well as for the end, so later calls do not read again.
    ended_ = true;
    if (n < 0) error_ = errno;
    return false;
  }
  end_ = static_cast<std::size_t>(n);
  return true;
}

bool LineScanner::Next(LineShape& shape, Line& line) {
  if (!Fill()) return false;
  line.start = base_ + pos_;
  // Only the shape starts after the mark; line.start stays 0.
  if (line.start == 0 && end_ >= ByteOrderMark.size() &&
      std::string_view(buffer_, ByteOrderMark.size()) == ByteOrderMark)
    pos_ = ByteOrderMark.size();  // kept in the file, not part of the text
  shape.Start(base_ + pos_);
  for (;;) {
    if (!Fill()) {  // the last line, without a terminator
      line.textEnd = line.end = base_ + pos_;
      line.terminator = "";
      // A read error in mid-line gives false, so a partial line is never taken for a whole one.
      return error_ == 0;
    }
    const char* from = buffer_ + pos_;
    const char* stop = from;
    const char* limit = buffer_ + end_;
    while (stop < limit && *stop != '\r' && *stop != '\n') ++stop;
    shape.Feed(from, static_cast<std::size_t>(stop - from));
    pos_ = static_cast<std::size_t>(stop - buffer_);
    // The line goes on in the next block; the shape keeps its state between the pieces.
    if (stop == limit) continue;
    line.textEnd = base_ + pos_;
    const char first = buffer_[pos_++];
    line.terminator = first == '\n' ? "\n" : "\r";
    // When CR is the last byte of a block, Fill loads the next one to look for the LF. It moves
    // base_ and pos_ together, so line.end stays right.
    if (first == '\r' && Fill() && buffer_[pos_] == '\n') {
      ++pos_;
      line.terminator = "\r\n";
    }
    line.end = base_ + pos_;
    return error_ == 0;
  }
}

}  // namespace platform::ini
