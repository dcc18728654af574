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

// A name in RIS's "Family, Given, Suffix" form, a name without a sound
// form as it is ("" for an empty name).
std::string RisName(const std::string& name) {
  const PersonName n = ParseName(name);
  if (!n.literal.empty() || n.family.empty()) return n.literal;
  return n.family + ", " + n.given + (n.suffix.empty() ? "" : ", " + n.suffix);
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
    for (const std::string& name : e.authors) Line("AU", RisName(name));
    // ED, not the A2 or A3 of the typed tables: bibutils and astrocite read
    // A2 and A3 as authors, citation.js reads no editor tag of GEN at all.
    for (const std::string& name : e.editors) Line("ED", RisName(name));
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
    Line("AD", Join(e.addresses));
    Line("M3", e.docType);
    Line("N1", year.note);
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
