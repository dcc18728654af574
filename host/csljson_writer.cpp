// CSL-JSON: one array of items, written one item per line as they arrive, so
// that the array is closed by End() whatever the number of items.
#include "bibentry.h"
#include "json.h"
#include "writer.h"

namespace {

const char* CslType(const Entry& e) {
  switch (e.kind) {
    case EntryKind::Article: return "article-journal";
    case EntryKind::Book: return IsPartOfBook(e) ? "chapter" : "book";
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
    MakeEntry(ref, e_);
    const Entry& e = e_;
    text_ = count_++ == 0 ? "" : ",\n";
    text_ += "{\"id\":";
    AppendJsonUtf8(text_, keys_.Next(e));
    text_ += ",\"type\":\"";
    text_ += CslType(e);
    text_ += '"';
    Names("author", e.authors);
    Names("editor", e.editors);
    const YearParts year = SplitYear(e.year);
    if (!year.year.empty()) {
      text_ += ",\"issued\":";
      AppendIssued(text_, year.year);
    }
    Field("title", e.kind == EntryKind::Book && e.title.empty() ? e.container : e.title);
    if (e.kind != EntryKind::Book || IsPartOfBook(e)) Field("container-title", e.container);
    Field("volume", e.volume);
    Field("issue", e.issue);
    Field("page", ExpandedPages(e.pages));
    Field("abstract", e.abstract);
    Field("keyword", Join({}, e.keywords, ", "));
    // The document type is no genre ("Article." after every entry): styles
    // print genre, and the filter's option already makes it a keyword.
    Field("note", Join(year.note, e.addresses, "; "));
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
  void Names(const char* member, const std::vector<std::string>& names) {
    bool any = false;
    for (const std::string& name : names) {
      ParseName(name, name_);
      if (name_.literal.empty() && name_.family.empty()) continue;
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
    }
    if (any) text_ += ']';
  }

  // The items (after first, when it is not empty) joined by the separator.
  const std::string& Join(std::string_view first, const std::vector<std::string>& items, const char* separator) {
    join_ = first;
    for (const std::string& item : items) {
      if (!join_.empty()) join_ += separator;
      join_ += item;
    }
    return join_;
  }

  void Field(const char* member, const std::string& value) {
    if (value.empty()) return;
    text_ += ",\"";
    text_ += member;
    text_ += "\":";
    AppendJsonUtf8(text_, value);
  }

  OutputSink& out_;
  std::string text_;  // these four reused from reference to reference
  Entry e_;
  NameParts name_;
  std::string join_;
  long count_ = 0;
  CitationKeys keys_;
};

}  // namespace

std::unique_ptr<ReferenceWriter> MakeCslJsonWriter(OutputSink& out) {
  return std::make_unique<CslJsonWriter>(out);
}
