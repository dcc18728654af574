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

// Characters (code points) of UTF-8 text.
std::size_t Columns(std::string_view utf8) {
  std::size_t n = 0;
  for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : "; ") + item;
  return out;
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
    const Entry e = MakeEntry(ref);
    text_.assign(count_ == 0 ? 0 : 1, '\n');
    text_ += std::to_string(++count_) + ". " + KindName(e.kind) + "\n";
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
  // Words wrapped at Width, continuation lines indented under the value.
  void Line(const std::string& label, const std::string& value) {
    if (value.empty()) return;
    std::string head = "  " + label + ":";
    head.resize(std::max(head.size() + 1, LabelWidth + 1), ' ');
    text_ += head;
    std::size_t column = head.size();
    bool first = true;
    const std::string_view rest(value);
    for (std::size_t pos = 0; pos < rest.size();) {
      const std::size_t end = std::min(rest.find(' ', pos), rest.size());
      const std::string_view word = rest.substr(pos, end - pos);
      pos = end + 1;
      if (word.empty()) continue;
      const std::size_t columns = Columns(word);
      if (!first && column + 1 + columns > Width) {
        text_ += '\n';
        text_.append(head.size(), ' ');
        column = head.size();
      } else if (!first) {
        text_ += ' ';
        ++column;
      }
      text_ += word;
      column += columns;
      first = false;
    }
    text_ += "\n";
  }

  OutputSink& out_;
  bool terminal_;
  std::string text_;
  long count_ = 0;
};

}  // namespace

std::unique_ptr<ReferenceWriter> MakeTextWriter(OutputSink& out) { return std::make_unique<TextWriter>(out); }
