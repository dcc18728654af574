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

class RisWriter : public ReferenceWriter {
 public:
  explicit RisWriter(std::FILE* out) : out_(out) {}

  void Write(const Reference& ref) override {
    if (!Delivered(ref)) return;
    const Entry e = MakeEntry(ref);
    text_.clear();
    Line("TY", RisType(e));
    for (const std::string& name : e.authors) Line("AU", name);
    for (const std::string& name : e.editors) Line("A2", name);
    Line("PY", e.year);
    Line("TI", e.title);
    Line("T2", e.container);
    Line("VL", e.volume);
    Line("IS", e.issue);
    const PageRange pages = SplitPages(e.pages);
    Line("SP", pages.first);
    Line("EP", pages.last);
    Line("AB", e.abstract);
    for (const std::string& word : e.keywords) Line("KW", word);
    for (const std::string& place : e.addresses) Line("AD", place);
    Line("M3", e.docType);
    text_ += "ER  - \r\n\r\n";
    std::fwrite(text_.data(), 1, text_.size(), out_);
  }

 private:
  void Line(const char* tag, const std::string& value) {
    if (value.empty()) return;
    text_ += tag;
    text_ += "  - ";
    text_ += value;
    text_ += "\r\n";
  }

  std::FILE* out_;
  std::string text_;
};

}  // namespace

std::unique_ptr<ReferenceWriter> MakeRisWriter(std::FILE* out) { return std::make_unique<RisWriter>(out); }
