// RIS: one tagged line per field ("TY  - JOUR"), CR LF line ends, each
// reference closed by "ER  - ".
#include "entry.h"
#include "writer.h"

namespace {

const char* RisType(const Entry& e) {
  switch (e.kind) {
    case EntryKind::Article: return "JOUR";
    case EntryKind::Book: return IsPartOfBook(e) ? "CHAP" : "BOOK";
    case EntryKind::Other: break;
  }
  return "GEN";
}

// The address lines as one address text.
std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : "; ") + item;
  return out;
}

class RisWriter : public ReferenceWriter {
 public:
  explicit RisWriter(OutputSink& out) : out_(out) {}

  void Write(const Reference& ref) override {
    if (!Delivered(ref)) return;
    const Entry e = MakeEntry(ref);
    text_.clear();
    Line("TY", RisType(e));
    for (const std::string& name : e.authors) Line("AU", name);
    for (const std::string& name : e.editors) Line("ED", name);
    Line("PY", e.year);
    // A book without a title of its own is titled by its name. Zotero,
    // EndNote and bibutils read JF as a journal's name and BT as the book a
    // chapter is in; T2 is the source of anything else.
    const bool bookName = e.kind == EntryKind::Book && e.title.empty();
    Line("TI", bookName ? e.container : e.title);
    if (!bookName) Line(e.kind == EntryKind::Article ? "JF" : IsPartOfBook(e) ? "BT" : "T2", e.container);
    Line("VL", e.volume);
    Line("IS", e.issue);
    const PageRange pages = SplitPages(e.pages);
    Line("SP", pages.first);
    Line("EP", pages.last);
    Line("AB", e.abstract);
    for (const std::string& word : e.keywords) Line("KW", word);
    Line("AD", Join(e.addresses));
    Line("M3", e.docType);
    text_ += "ER  - \r\n\r\n";
    out_.Put(text_);
  }

 private:
  void Line(const char* tag, const std::string& value) {
    if (value.empty()) return;
    text_ += tag;
    text_ += "  - ";
    text_ += value;
    text_ += "\r\n";
  }

  OutputSink& out_;
  std::string text_;
};

}  // namespace

std::unique_ptr<ReferenceWriter> MakeRisWriter(OutputSink& out) { return std::make_unique<RisWriter>(out); }
