// The readable listing: one block per reference, a field per line, long
// values wrapped under their label.
#include <algorithm>
#include <string_view>

#include "bibentry.h"
#include "platform/visible.h"
#include "writer.h"

namespace {

constexpr std::size_t Width = 78;
constexpr std::size_t LabelWidth = 11;  // "  Keywords:" and the like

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
  // Words that stay on one line with a single blank between them in the
  // value as well are copied as one piece.
  void Line(const char* label, std::string_view value) {
    if (value.empty()) return;
    const std::size_t lineStart = text_.size();
    text_ += "  ";
    text_ += label;
    text_ += ':';
    const std::size_t indent = std::max(text_.size() - lineStart + 1, LabelWidth + 1);
    text_.resize(lineStart + indent, ' ');
    std::size_t column = indent;
    bool first = true;
    const char* const data = value.data();
    std::size_t pieceStart = 0, pieceEnd = 0;  // the words not yet copied
    const auto flush = [&] { text_.append(data + pieceStart, pieceEnd - pieceStart); };
    for (std::size_t pos = 0; pos < value.size();) {
      // The word at pos and its width in characters (code points), in one pass.
      std::size_t end = pos, columns = 0;
      for (; end < value.size() && data[end] != ' '; ++end) columns += (static_cast<unsigned char>(data[end]) & 0xC0) != 0x80;
      const std::size_t start = pos;
      pos = end + 1;
      if (end == start) continue;
      if (first) {
        pieceStart = start;
      } else if (column + 1 + columns > Width) {
        flush();
        text_ += '\n';
        text_.append(indent, ' ');
        column = indent;
        pieceStart = start;
      } else if (start == pieceEnd + 1) {
        ++column;  // the blank between stays part of the piece
      } else {
        flush();
        text_ += ' ';
        ++column;
        pieceStart = start;
      }
      pieceEnd = end;
      column += columns;
      first = false;
    }
    flush();
    text_ += "\n";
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
