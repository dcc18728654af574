// CSL-JSON: one array of items, written one item per line as they arrive, so
// that the array is closed by End() whatever the number of items.
#include <algorithm>
#include <cstring>

#include "bibentry.h"
#include "json.h"
#include "text.h"
#include "writer.h"

namespace {

// The fixed texts are copied with their size known when compiled.
template <std::size_t N>
char* Put(char* out, const char (&text)[N]) {
  std::memcpy(out, text, N - 1);
  return out + N - 1;
}
char* Put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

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
char* PutIssued(char* out, std::string_view year) {
  bool digits = year.size() == 4 && year[0] != '0';
  for (const char c : year) digits = digits && c >= '0' && c <= '9';
  if (digits) return Put(Put(Put(out, "{\"date-parts\":[["), year), "]]}");
  out = WriteJsonUtf8(Put(out, "{\"literal\":"), year);
  *out++ = '}';
  return out;
}

// The fixed text of a piece of an item, beside its literals: member names,
// braces, commas.
constexpr std::size_t PieceBound = 64;

class CslJsonWriter : public ReferenceWriter {
 public:
  explicit CslJsonWriter(OutputSink& out) : out_(out) {}

  void Begin() override { out_.Put("[\n"); }

  // Each field is turned into UTF-8 as it is written, into room of its own,
  // and each piece of the item written in place into the output, in room
  // for its longest: no Entry, no string per item.
  void Write(const Reference& ref) override {
    if (Delivered(ref)) WriteSource(SourceOf(ref));
  }

  // The texts are read where the filter keeps them; no copy is needed.
  void WriteRecord(const RecordView& record, Reference& ref) override {
    if (Delivered(ref)) WriteSource(SourceOf(record));
  }

  void End() override { out_.Put(count_ == 0 ? "]\n" : "\n]\n"); }

 private:
  void WriteSource(const EntrySource& s) {
    KeyStem(s, stem_);
    const std::string_view id = keys_.Next(stem_);
    char* const start = out_.Room(PieceBound + JsonLiteralBound(id.size()));
    char* out = start;
    if (count_++ > 0) out = Put(out, ",\n");
    out = WriteJsonUtf8(Put(out, "{\"id\":"), id);
    out = Put(Put(Put(out, ",\"type\":\""), CslType(s)), "\"");
    Keep(start, out);
    Names("author", s.authors);
    Names("editor", s.editors);
    // The year's parts are read where its own room keeps them, up to the note.
    const YearViews year = SplitYearViews(yearText_.Field(s.year));
    if (!year.year.empty()) {
      char* const issued = out_.Room(PieceBound + JsonLiteralBound(year.year.size()));
      Keep(issued, PutIssued(Put(issued, ",\"issued\":"), year.year));
    }
    const bool bookName = s.kind == EntryKind::Book && !HasOneLineText(s.title);
    AnsiField("title", bookName ? s.container : s.title);
    if (s.kind != EntryKind::Book || IsPartOfBook(s)) AnsiField("container-title", s.container);
    AnsiField("volume", s.volume);
    AnsiField("issue", s.issue);
    Pages(field_.Field(s.pages));
    AnsiField("abstract", s.abstract);
    Field("keyword", field_.List(s.keywords, ", "));
    // The document type is no genre ("Article." after every entry): styles
    // print genre, and the filter's option already makes it a keyword.
    Note(year.note, field_.List(s.addresses, "; "));
    out_.Put("}");
  }

  void Keep(const char* start, const char* end) { out_.Keep(static_cast<std::size_t>(end - start)); }

  // The names as a list of CSL name objects, each written as one piece;
  // none at all, no member. All of them are converted at once, parted by
  // CR LF: a plain list (most are) is then copied as it is.
  void Names(std::string_view member, std::string_view list) {
    bool any = false;
    const std::string_view names = field_.List(list, "\r\n");
    const char* p = names.data();
    const char* const end = p + names.size();
    while (p < end) {
      // No item holds a CR, and each but the last is followed by CR LF. Its
      // commas are found on the way to its end.
      const char* stop = FirstOf(p, end, ',', '\r');
      const char* const comma = stop != end && *stop == ',' ? stop : nullptr;
      bool more = false;
      if (comma != nullptr) {
        stop = FirstOf(comma + 1, end, ',', '\r');
        more = stop != end && *stop == ',';
        if (more) stop = LineEnd(stop, end);
      }
      const std::string_view name(p, static_cast<std::size_t>(stop - p));
      p = stop + std::min<std::ptrdiff_t>(2, end - stop);
      const std::size_t at = comma != nullptr ? static_cast<std::size_t>(comma - name.data()) : std::string_view::npos;
      if (IsPlainFamilyGiven(name, at, more)) {
        name_.family = name.substr(0, at);
        name_.given = name.substr(at + 2);
        name_.literal = {};
        name_.suffix.clear();
      } else {
        ParseName(name, name_);
      }
      if (name_.literal.empty() && name_.family.empty()) continue;
      char* const start = out_.Room(PieceBound + member.size() + JsonLiteralBound(name_.literal.size()) +
                                    JsonLiteralBound(name_.family.size()) + JsonLiteralBound(name_.given.size()) +
                                    JsonLiteralBound(name_.suffix.size()));
      char* out = any ? Put(start, ",") : Put(Put(Put(start, ",\""), member), "\":[");
      any = true;
      if (!name_.literal.empty()) {
        out = WriteJsonUtf8(Put(out, "{\"literal\":"), name_.literal);
      } else {
        out = WriteJsonUtf8(Put(out, "{\"family\":"), name_.family);
        out = WriteJsonUtf8(Put(out, ",\"given\":"), name_.given);
        if (!name_.suffix.empty()) out = WriteJsonUtf8(Put(out, ",\"suffix\":"), name_.suffix);
      }
      Keep(start, Put(out, "}"));
    }
    if (any) out_.Put("]");
  }

  // The year's note and the addresses, joined by "; ".
  void Note(std::string_view yearNote, std::string_view addresses) {
    if (yearNote.empty() || addresses.empty()) return Field("note", yearNote.empty() ? addresses : yearNote);
    join_ = yearNote;
    join_ += "; ";
    join_ += addresses;
    Field("note", join_);
  }

  // The pages as ExpandedPages gives them, with no string of their own: a
  // completed range is all digits and its dash, which need no escape.
  void Pages(std::string_view pages) {
    const PageParts parts = SplitPageParts(pages);
    if (parts.lastStart.empty()) return Field("page", pages);
    char* const start = out_.Room(PieceBound + parts.first.size() + parts.lastStart.size() + parts.last.size());
    char* out = Put(Put(Put(start, ",\"page\":\""), parts.first), "-");
    Keep(start, Put(Put(Put(out, parts.lastStart), parts.last), "\""));
  }

  // ,"member": and the value's literal; an empty value, no member.
  void Field(std::string_view member, std::string_view value) {
    if (value.empty()) return;
    char* const start = out_.Room(PieceBound + member.size() + JsonLiteralBound(value.size()));
    Keep(start, WriteJsonUtf8(Put(Put(Put(start, ",\""), member), "\":"), value));
  }

  // The same of 8-bit text, turned into UTF-8, one line and the literal's
  // inside in one pass where it is written.
  void AnsiField(std::string_view member, std::string_view ansi) {
    if (ansi.empty()) return;
    char* const start = out_.Room(PieceBound + member.size() + 3 * ansi.size());
    char* const value = Put(Put(Put(start, ",\""), member), "\":\"");
    char* const end = PutOneLineJson(value, ansi);
    if (end == value) return out_.Keep(0);
    Keep(start, Put(end, "\""));
  }

  OutputSink& out_;
  FieldText field_;  // these five reused from reference to reference
  FieldText yearText_;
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
