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

std::string Names(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) {
    const PersonName n = ParseName(name);
    if (n.literal.empty() && n.family.empty()) continue;
    out += out.empty() ? "[" : ",";
    if (!n.literal.empty()) {
      out += "{\"literal\":" + JsonUtf8(n.literal) + "}";
    } else {
      out += "{\"family\":" + JsonUtf8(n.family) + ",\"given\":" + JsonUtf8(n.given);
      if (!n.suffix.empty()) out += ",\"suffix\":" + JsonUtf8(n.suffix);
      out += "}";
    }
  }
  return out.empty() ? "" : out + "]";
}

// A year of four digits is a date (a JSON number: no leading zero); any
// other text is kept as a literal date.
std::string Issued(const std::string& year) {
  bool digits = year.size() == 4 && year[0] != '0';
  for (const char c : year) digits = digits && c >= '0' && c <= '9';
  return digits ? "{\"date-parts\":[[" + year + "]]}" : "{\"literal\":" + JsonUtf8(year) + "}";
}

std::string Join(const std::vector<std::string>& items, const char* separator) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : separator) + item;
  return out;
}

class CslJsonWriter : public ReferenceWriter {
 public:
  explicit CslJsonWriter(OutputSink& out) : out_(out) {}

  void Begin() override { out_.Put("[\n"); }

  void Write(const Reference& ref) override {
    if (!Delivered(ref)) return;
    const Entry e = MakeEntry(ref);
    text_ = count_++ == 0 ? "" : ",\n";
    text_ += "{\"id\":" + JsonUtf8(keys_.Next(e));
    text_ += ",\"type\":\"" + std::string(CslType(e)) + "\"";
    List("author", Names(e.authors));
    List("editor", Names(e.editors));
    const YearParts year = SplitYear(e.year);
    if (!year.year.empty()) text_ += ",\"issued\":" + Issued(year.year);
    Field("title", e.kind == EntryKind::Book && e.title.empty() ? e.container : e.title);
    if (e.kind != EntryKind::Book || IsPartOfBook(e)) Field("container-title", e.container);
    Field("volume", e.volume);
    Field("issue", e.issue);
    Field("page", ExpandedPages(e.pages));
    Field("abstract", e.abstract);
    Field("keyword", Join(e.keywords, ", "));
    // The document type is no genre ("Article." after every entry): styles
    // print genre, and the filter's option already makes it a keyword.
    std::vector<std::string> notes = e.addresses;
    if (!year.note.empty()) notes.insert(notes.begin(), year.note);
    Field("note", Join(notes, "; "));
    text_ += "}";
    out_.Put(text_);
  }

  void End() override { out_.Put(count_ == 0 ? "]\n" : "\n]\n"); }

 private:
  void List(const char* name, const std::string& json) {
    if (!json.empty()) text_ += ",\"" + std::string(name) + "\":" + json;
  }
  void Field(const char* name, const std::string& value) {
    if (!value.empty()) text_ += ",\"" + std::string(name) + "\":" + JsonUtf8(value);
  }

  OutputSink& out_;
  std::string text_;
  long count_ = 0;
  CitationKeys keys_;
};

}  // namespace

std::unique_ptr<ReferenceWriter> MakeCslJsonWriter(OutputSink& out) {
  return std::make_unique<CslJsonWriter>(out);
}
