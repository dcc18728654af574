// The readable listing: one block per reference, a field per line, long
// values wrapped under their label.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "bibentry.h"
#include "platform/visible.h"
#include "writer.h"

namespace {

constexpr std::size_t Width = 78;
constexpr std::size_t LabelWidth = 11;  // "  Keywords:" and the like

// True when the text is ASCII with no two blanks side by side, tested
// eight bytes at a time (each below 0x80 once the first test has passed, so
// the sum finding the blanks carries into no other byte).
bool AsciiSingleBlanks(std::string_view text) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t high = 0x8080808080808080u;
  const char* p = text.data();
  const char* const end = p + text.size();
  char before = 0;
  for (std::uint64_t block; end - p >= 8; p += 8) {
    std::memcpy(&block, p, 8);
    if ((block & high) != 0) return false;
    const std::uint64_t blank = ~((block ^ (0x20 * ones)) + 0x7F * ones) & high;
    if ((blank & (blank << 8)) != 0 || (before == ' ' && *p == ' ')) return false;
    before = p[7];
  }
  for (; p < end; before = *p++) {
    if (static_cast<unsigned char>(*p) >= 0x80 || (*p == ' ' && before == ' ')) return false;
  }
  return true;
}

const char* KindName(EntryKind kind) {
  switch (kind) {
    case EntryKind::Article: return "Article";
    case EntryKind::Book: return "Book";
    case EntryKind::Other: break;
  }
  return "Other";
}

class TextWriter : public ReferenceWriter {
 public:
  // On a terminal, control characters in the texts are shown as escapes; a
  // file or a pipe gets the text as it is.
  explicit TextWriter(OutputSink& out) : out_(out), terminal_(out.Terminal()) {}

  void Write(const Reference& ref) override {
    if (!Delivered(ref)) return;
    MakeEntry(ref, e_);
    const Entry& e = e_;
    text_.assign(count_ == 0 ? 0 : 1, '\n');
    text_ += std::to_string(++count_);
    text_ += ". ";
    text_ += KindName(e.kind);
    text_ += '\n';
    Line("Authors", Join(e.authors));
    Line("Editors", Join(e.editors));
    Line("Title", e.title);
    Line(e.kind == EntryKind::Article ? "Journal" : e.kind == EntryKind::Book ? "Book" : "Source", e.container);
    Line("Year", e.year);
    Line("Volume", e.volume);
    Line("Issue", e.issue);
    Line("Pages", ExpandedPages(e.pages));
    Line("Type", e.docType);
    Line("Keywords", Join(e.keywords));
    Line("Address", Join(e.addresses));
    Line("Abstract", e.abstract);
    if (terminal_) text_ = platform::VisibleText(text_, true);
    out_.Put(text_);
  }

 private:
  const std::string& Join(const std::vector<std::string>& items) {
    join_.clear();
    for (const std::string& item : items) {
      if (!join_.empty()) join_ += "; ";
      join_ += item;
    }
    return join_;
  }

  // Words wrapped at Width, continuation lines indented under the value.
  void Line(const char* label, std::string_view value) {
    if (value.empty()) return;
    const std::size_t lineStart = text_.size();
    text_ += "  ";
    text_ += label;
    text_ += ':';
    const std::size_t indent = std::max(text_.size() - lineStart + 1, LabelWidth + 1);
    text_.resize(lineStart + indent, ' ');
    // Blanks at the ends are empty words, which give nothing.
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    const std::size_t room = Width > indent ? Width - indent : 0;
    for (std::size_t pos = 0; pos < value.size();) {
      // ASCII with single blanks, a line's worth or the rest: its columns
      // are its bytes, and the line ends at the last blank within reach.
      const std::string_view rest = value.substr(pos);
      if (rest.size() <= room && AsciiSingleBlanks(rest)) {
        text_ += rest;
        break;
      }
      const std::size_t blank = rest.size() > room ? rest.rfind(' ', room) : std::string_view::npos;
      if (blank != std::string_view::npos && blank > 0 && AsciiSingleBlanks(rest.substr(0, room + 1))) {
        text_ += rest.substr(0, blank);
        NewLine(indent);
        pos += blank + 1;
        while (pos < value.size() && value[pos] == ' ') ++pos;
        continue;
      }
      pos = WrapOneLine(value, pos, indent);
    }
    text_ += "\n";
  }

  // Writes the words from pos (not a blank) on the line begun, one by one:
  // the words that stay on one line with a single blank between them in
  // the value as well are copied as one piece. Returns where the next line
  // begins (the end of the value when it is done), its break written.
  std::size_t WrapOneLine(std::string_view value, std::size_t pos, std::size_t indent) {
    const char* const data = value.data();
    std::size_t column = indent;
    bool first = true;
    std::size_t pieceStart = pos, pieceEnd = pos;  // the words not yet copied
    const auto flush = [&] { text_.append(data + pieceStart, pieceEnd - pieceStart); };
    while (pos < value.size()) {
      // The word at pos and its width in characters (code points), in one pass.
      std::size_t end = pos, columns = 0;
      for (; end < value.size() && data[end] != ' '; ++end) columns += (static_cast<unsigned char>(data[end]) & 0xC0) != 0x80;
      const std::size_t start = pos;
      pos = end + 1;
      if (end == start) continue;
      if (!first && column + 1 + columns > Width) {
        flush();
        NewLine(indent);
        return start;
      }
      if (!first && start != pieceEnd + 1) {
        flush();
        text_ += ' ';
        pieceStart = start;
      }
      column += (first ? 0 : 1) + columns;
      pieceEnd = end;
      first = false;
    }
    flush();
    return value.size();
  }

  void NewLine(std::size_t indent) {
    text_ += '\n';
    text_.append(indent, ' ');
  }

  OutputSink& out_;
  bool terminal_;
  std::string text_;  // these three reused from reference to reference
  Entry e_;
  std::string join_;
  long count_ = 0;
};

}  // namespace

std::unique_ptr<ReferenceWriter> MakeTextWriter(OutputSink& out) { return std::make_unique<TextWriter>(out); }
