// RIS: one tagged line per field ("TY  - JOUR"), CR LF line ends, each
// reference closed by "ER  - ".
#include <cstring>

#include "bibentry.h"
#include "text.h"
#include "writer.h"

namespace {

const char* RisType(const EntrySource& s) {
  switch (s.kind) {
    case EntryKind::Article: return "JOUR";
    case EntryKind::Book: return IsPartOfBook(s) ? "CHAP" : "BOOK";
    case EntryKind::Other: break;
  }
  return "GEN";
}

// The most a reference's RIS can take. A byte of a field gives three at
// most; a list item takes a byte of its text and one of a line end, and
// gives its tag, two separating bytes and its line end: eight per byte, and
// sixteen per field for the tags of one that has a byte or none, cover both
// (the year and the pages, written twice, give six per byte).
std::size_t Bound(const EntrySource& s) {
  const std::string_view fields[] = {s.authors, s.editors,  s.year,     s.title,     s.container,
                                     s.volume,  s.issue,    s.pages,    s.abstract,  s.keywords,
                                     s.addresses, s.docType};
  std::size_t bound = 32;  // the TY line and the closing one
  for (const std::string_view f : fields) bound += 8 * f.size() + 16;
  return bound;
}

// Each field is turned into UTF-8 and one line straight into the output
// block, the room for all of them asked for first.
class RisWriter : public ReferenceWriter {
 public:
  explicit RisWriter(OutputSink& out) : out_(out) {}

  void Write(const Reference& ref) override {
    if (Delivered(ref)) WriteSource(SourceOf(ref));
  }

  // The texts are read where the filter keeps them; no copy is needed.
  void WriteRecord(const RecordView& record, Reference& ref) override {
    if (Delivered(ref)) WriteSource(SourceOf(record));
  }

 private:
  void WriteSource(const EntrySource& s) {
    const std::size_t bound = Bound(s);
    char* const start = out_.Room(bound);
    to_ = start;
    Line("TY", RisType(s));
    Names("AU", s.authors);
    // ED, not the A2 or A3 of the typed tables: bibutils and astrocite read
    // A2 and A3 as authors, citation.js reads no editor tag of GEN at all.
    Names("ED", s.editors);
    const YearParts year = SplitYear(std::string(field_.Field(s.year)));
    Line("PY", year.year);
    // A book without a title of its own is titled by its name. JF is a
    // journal's name; T2 the book a chapter is in and the source of
    // anything else (BT is the older tag for a chapter's book).
    const bool bookName = s.kind == EntryKind::Book && !HasOneLineText(s.title);
    Field("TI", bookName ? s.container : s.title);
    if (!bookName) Field(s.kind == EntryKind::Article ? "JF" : "T2", s.container);
    Field("VL", s.volume);
    Field("IS", s.issue);
    const PageRange pages = SplitPages(std::string(field_.Field(s.pages)));
    Line("SP", pages.first);
    Line("EP", pages.last);
    Field("AB", s.abstract);
    // Each keyword a line of its own, the whole list in one pass.
    List("KW", s.keywords, "\r\nKW  - ");
    List("AD", s.addresses, "; ");  // the address lines as one address text
    Field("M3", s.docType);
    Line("N1", year.note);
    Put("ER  - \r\n\r\n");
    out_.Keep(static_cast<std::size_t>(to_ - start));
  }

  void Put(std::string_view text) {
    std::memcpy(to_, text.data(), text.size());
    to_ += text.size();
  }

  void Open(const char* tag) {
    std::memcpy(to_, tag, 2);
    std::memcpy(to_ + 2, "  - ", 4);
    to_ += 6;
  }

  void Line(const char* tag, std::string_view value) {
    if (value.empty()) return;
    Open(tag);
    Put(value);
    Put("\r\n");
  }

  // What was written from at on is the tagged line's value: taken back
  // with the tag when it is empty, else ended.
  void Close(char* at, const char* value) {
    if (to_ == value) {
      to_ = at;
      return;
    }
    Put("\r\n");
  }

  // An 8-bit field as one line of UTF-8; one that gives no text is left out.
  void Field(const char* tag, std::string_view ansi) {
    char* const at = to_;
    Open(tag);
    char* const value = to_;
    to_ = PutOneLineUtf8(value, ansi);
    Close(at, value);
  }

  // The items of an 8-bit list joined by the separator on one tagged line.
  void List(const char* tag, std::string_view ansi, std::string_view separator) {
    char* const at = to_;
    Open(tag);
    char* const value = to_;
    to_ = PutOneLineUtf8List(value, ansi, separator);
    Close(at, value);
  }

  // Each name of the list in RIS's "Family, Given, Suffix" form, a name
  // without a sound form as it is; the empty ones are left out.
  void Names(const char* tag, std::string_view list) {
    // Most names have no comma or are written "Family, Given", which RIS
    // writes as they are: the list is converted in place, a name a tagged
    // line, and then looked at; a list with any other name is taken back
    // and written name by name.
    char* const at = to_;
    Open(tag);
    char* const value = to_;
    const char separator[] = {'\r', '\n', tag[0], tag[1], ' ', ' ', '-', ' '};
    to_ = PutOneLineUtf8List(value, list, std::string_view(separator, sizeof separator));
    if (to_ == value) {
      to_ = at;
      return;
    }
    if (AsWritten(value, to_)) return Put("\r\n");
    to_ = at;
    ForEachItem(field_.List(list, "\n"), [&](std::string_view name) {
      ParseName(name, name_);
      if (!name_.literal.empty() || name_.family.empty()) return Line(tag, name_.literal);
      // "Family, Given" just as the name writes it: the name itself.
      const char* const familyEnd = name_.family.data() + name_.family.size();
      if (name_.suffix.empty() && name_.family.data() == name.data() && name_.given.data() == familyEnd + 2 &&
          familyEnd[0] == ',' && familyEnd[1] == ' ' &&
          name_.given.data() + name_.given.size() == name.data() + name.size())
        return Line(tag, name);
      Open(tag);
      Put(name_.family);
      Put(", ");
      Put(name_.given);
      if (!name_.suffix.empty()) {
        Put(", ");
        Put(name_.suffix);
      }
      Put("\r\n");
    });
  }

  // True when each name of the tagged lines from begin to end (each after
  // its tag's blank) is one that RIS writes as it is: no comma, or one comma
  // with a text before it that does not end in a blank and a blank and a
  // text after it (converted names end in no blank).
  static bool AsWritten(const char* begin, const char* const end) {
    for (const char* p = begin; p < end;) {
      const auto* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<std::size_t>(end - p)));
      if (comma == nullptr) return true;
      if (comma[-1] == ' ' || end - comma < 2 || comma[1] != ' ') return false;
      const auto* lineEnd = static_cast<const char*>(std::memchr(comma, '\r', static_cast<std::size_t>(end - comma)));
      if (lineEnd == nullptr) lineEnd = end;
      if (std::memchr(comma + 1, ',', static_cast<std::size_t>(lineEnd - comma - 1)) != nullptr) return false;
      p = lineEnd;
    }
    return true;
  }

  OutputSink& out_;
  char* to_ = nullptr;  // where the next byte of the reference goes
  FieldText field_;     // these two reused from reference to reference
  NameParts name_;
};

}  // namespace

std::unique_ptr<ReferenceWriter> MakeRisWriter(OutputSink& out) { return std::make_unique<RisWriter>(out); }
