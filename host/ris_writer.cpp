// RIS: one tagged line per field ("TY  - JOUR"), CR LF line ends, each
// reference closed by "ER  - ".
#include "bibentry.h"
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
  explicit RisWriter(OutputSink& out) : out_(out) {}

  void Write(const Reference& ref) override {
    if (!Delivered(ref)) return;
    MakeEntry(ref, e_);
    const Entry& e = e_;
    text_.clear();
    Line("TY", RisType(e));
    for (const std::string& name : e.authors) Name("AU", name);
    // ED, not the A2 or A3 of the typed tables: bibutils and astrocite read
    // A2 and A3 as authors, citation.js reads no editor tag of GEN at all.
    for (const std::string& name : e.editors) Name("ED", name);
    const YearParts year = SplitYear(e.year);
    Line("PY", year.year);
    // A book without a title of its own is titled by its name. JF is a
    // journal's name; T2 the book a chapter is in and the source of
    // anything else (BT is the older tag for a chapter's book).
    const bool bookName = e.kind == EntryKind::Book && e.title.empty();
    Line("TI", bookName ? e.container : e.title);
    if (!bookName) Line(e.kind == EntryKind::Article ? "JF" : "T2", e.container);
    Line("VL", e.volume);
    Line("IS", e.issue);
    const PageRange pages = SplitPages(e.pages);
    Line("SP", pages.first);
    Line("EP", pages.last);
    Line("AB", e.abstract);
    for (const std::string& word : e.keywords) Line("KW", word);
    Addresses(e.addresses);
    Line("M3", e.docType);
    Line("N1", year.note);
    text_ += "ER  - \r\n\r\n";
    out_.Put(text_);
  }

 private:
  void Open(const char* tag) {
    text_ += tag;
    text_ += "  - ";
  }

  void Line(const char* tag, std::string_view value) {
    if (value.empty()) return;
    Open(tag);
    text_ += value;
    text_ += "\r\n";
  }

  // A name in RIS's "Family, Given, Suffix" form, a name without a sound
  // form as it is; an empty name is left out.
  void Name(const char* tag, const std::string& name) {
    ParseName(name, name_);
    if (!name_.literal.empty() || name_.family.empty()) return Line(tag, name_.literal);
    Open(tag);
    text_ += name_.family;
    text_ += ", ";
    text_ += name_.given;
    if (!name_.suffix.empty()) {
      text_ += ", ";
      text_ += name_.suffix;
    }
    text_ += "\r\n";
  }

  // The address lines as one address text.
  void Addresses(const std::vector<std::string>& items) {
    if (items.empty()) return;
    Open("AD");
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i > 0) text_ += "; ";
      text_ += items[i];
    }
    text_ += "\r\n";
  }

  OutputSink& out_;
  std::string text_;  // these three reused from reference to reference
  Entry e_;
  NameParts name_;
};

}  // namespace

std::unique_ptr<ReferenceWriter> MakeRisWriter(OutputSink& out) { return std::make_unique<RisWriter>(out); }
