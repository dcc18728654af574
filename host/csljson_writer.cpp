// CSL-JSON: one array of items, written one item per line as they arrive, so
// that the array is closed by End() whatever the number of items.
#include "bibentry.h"
#include "json.h"
#include "writer.h"

namespace {

const char* CslType(const EntrySource& s) {
  switch (s.kind) {
    case EntryKind::Article: return "article-journal";
    case EntryKind::Book: return IsPartOfBook(s) ? "chapter" : "book";
    case EntryKind::Other: break;
  }
  return "document";
}

// A year of four digits is a date (a JSON number: no leading zero); any
// other text is kept as a literal date.
void AppendIssued(std::string& out, const std::string& year) {
  bool digits = year.size() == 4 && year[0] != '0';
  for (const char c : year) digits = digits && c >= '0' && c <= '9';
  if (digits) {
    out += "{\"date-parts\":[[";
    out += year;
    out += "]]}";
  } else {
    out += "{\"literal\":";
    AppendJsonUtf8(out, year);
    out += '}';
  }
}

class CslJsonWriter : public ReferenceWriter {
 public:
  explicit CslJsonWriter(OutputSink& out) : out_(out) {}

  void Begin() override { out_.Put("[\n"); }

  void Write(const Reference& ref) override {
    if (!Delivered(ref)) return;
    // Each field is turned into UTF-8 as it is written, into room of its
    // own: no Entry, no string per item.
    const EntrySource s = SourceOf(ref);
    text_ = count_++ == 0 ? "" : ",\n";
    text_ += "{\"id\":";
    KeyStem(ref, s, stem_);
    AppendJsonUtf8(text_, keys_.Next(stem_));
    text_ += ",\"type\":\"";
    text_ += CslType(s);
    text_ += '"';
    Names("author", s.authors);
    Names("editor", s.editors);
    const YearParts year = SplitYear(std::string(field_.Field(s.year)));
    if (!year.year.empty()) {
      text_ += ",\"issued\":";
      AppendIssued(text_, year.year);
    }
    const bool bookName = s.kind == EntryKind::Book && !HasOneLineText(s.title);
    Field("title", field_.Field(bookName ? s.container : s.title));
    if (s.kind != EntryKind::Book || IsPartOfBook(s)) Field("container-title", field_.Field(s.container));
    Field("volume", field_.Field(s.volume));
    Field("issue", field_.Field(s.issue));
    Field("page", ExpandedPages(std::string(field_.Field(s.pages))));
    Field("abstract", field_.Field(s.abstract));
    Field("keyword", field_.List(s.keywords, ", "));
    // The document type is no genre ("Article." after every entry): styles
    // print genre, and the filter's option already makes it a keyword.
    Note(year.note, field_.List(s.addresses, "; "));
    text_ += "}";
    out_.Put(text_);
  }

  void End() override { out_.Put(count_ == 0 ? "]\n" : "\n]\n"); }

 private:
  void Name(const char* member, std::string_view value) {
    text_ += member;
    AppendJsonUtf8(text_, value);
  }

  // The names as a list of CSL name objects; none at all, no member.
  void Names(const char* member, std::string_view list) {
    bool any = false;
    ForEachLine(list, [&](std::string_view line) {
      ParseName(field_.Field(line), name_);
      if (name_.literal.empty() && name_.family.empty()) return;
      if (!any) {
        text_ += ",\"";
        text_ += member;
        text_ += "\":[";
      } else {
        text_ += ',';
      }
      any = true;
      if (!name_.literal.empty()) {
        Name("{\"literal\":", name_.literal);
      } else {
        Name("{\"family\":", name_.family);
        Name(",\"given\":", name_.given);
        if (!name_.suffix.empty()) Name(",\"suffix\":", name_.suffix);
      }
      text_ += '}';
    });
    if (any) text_ += ']';
  }

  // The year's note and the addresses, joined by "; ".
  void Note(const std::string& yearNote, std::string_view addresses) {
    if (yearNote.empty() || addresses.empty()) return Field("note", yearNote.empty() ? addresses : yearNote);
    join_ = yearNote;
    join_ += "; ";
    join_ += addresses;
    Field("note", join_);
  }

  void Field(const char* member, std::string_view value) {
    if (value.empty()) return;
    text_ += ",\"";
    text_ += member;
    text_ += "\":";
    AppendJsonUtf8(text_, value);
  }

  OutputSink& out_;
  std::string text_;  // these five reused from reference to reference
  FieldText field_;
  NameParts name_;
  std::string stem_;
  std::string join_;
  long count_ = 0;
  CitationKeys keys_;
};

}  // namespace

std::unique_ptr<ReferenceWriter> MakeCslJsonWriter(OutputSink& out) {
  return std::make_unique<CslJsonWriter>(out);
}
