// CSL-JSON: one array of items, written one item per line as they arrive, so
// that the array is closed by End() whatever the number of items.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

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

class CslJsonWriter : public ReferenceWriter {
 public:
  explicit CslJsonWriter(OutputSink& out) : out_(out) {}

  void Begin() override { out_.Put("[\n"); }

  // Each field is turned into UTF-8 as it is written, and the whole item
  // written in place into the output, in room for its longest: no Entry,
  // no string per item.
  void Write(const Reference& ref) override {
    if (Delivered(ref)) WriteSource(SourceOf(ref));
  }

  // The texts are read where the filter keeps them; no copy is needed.
  void WriteRecord(const RecordView& record, Reference& ref) override {
    if (Delivered(ref)) WriteSource(SourceOf(record));
  }

  void End() override { out_.Put(count_ == 0 ? "]\n" : "\n]\n"); }

 private:
  // The room a clash's letters may take beyond the stem in place: those of
  // a stem's first 703 keys ("a" to "zz"); a key with more is rare, and the
  // item is then put from a copy.
  static constexpr std::size_t KeySlack = 2;

  // The most the fields of an item of that source may take. A byte of
  // 8-bit text gives at most 3 of UTF-8, and a byte of UTF-8 at most 6 in a
  // literal (JsonLiteralBound): 18 a byte of a field written as a literal
  // (the keywords' and addresses' separators stand for a line end each),
  // 3 a byte of one that PutOneLineJson writes. A name has a byte at least
  // and takes at most 37 beside its three literals: 55 a byte. The year is
  // written twice (date and note), the container may be the title. The
  // members' names and marks take under 256 in all, and the last literal
  // may use 16 bytes past its end as scratch.
  static std::size_t Bound(const EntrySource& s) {
    return 55 * (s.authors.size() + s.editors.size()) +
           18 * (2 * s.year.size() + s.pages.size() + s.keywords.size() + s.addresses.size()) +
           3 * (s.title.size() + 2 * s.container.size() + s.volume.size() + s.issue.size() + s.abstract.size()) +
           256 + 16;
  }

  // The key is asked for once the fields are written (its bits, loaded
  // meanwhile, are then at hand): the fields are written after room for a
  // head whose key is the stem, and moved on in the rare clash. A key is
  // its stem's ASCII letters and digits and clash letters, so its literal
  // is the key in quotes.
  void WriteSource(const EntrySource& s) {
    KeyStem(s, stem_);
    keys_.Prefetch(stem_);
    const std::string_view type = CslType(s);
    const std::string_view separator = count_++ > 0 ? ",\n" : "";
    const std::size_t head = separator.size() + sizeof "{\"id\":\"\",\"type\":\"\"" - 1 + stem_.size() + type.size();
    char* const room = out_.Room(head + KeySlack + Bound(s));
    char* const body = room + head;
    const auto size = static_cast<std::size_t>(PutFields(body, s) - body);
    const std::string& key = keys_.Next(stem_);
    const std::size_t extra = key.size() - stem_.size();  // a key is its stem and letters
    const auto putHead = [&](char* at) { return PutHead(at, separator, key, type); };
    KeepWithKey(out_, room, head, size, extra, KeySlack, putHead, text_);
  }

  // The item's opening up to its type: its separator, brace, id and type.
  static char* PutHead(char* out, std::string_view separator, std::string_view key, std::string_view type) {
    out = Put(Put(Put(Put(out, separator), "{\"id\":\""), key), "\",\"type\":\"");
    return Put(Put(out, type), "\"");
  }

  // The item's members after its type, and its closing brace, from out on
  // (room for Bound); answers the end.
  char* PutFields(char* out, const EntrySource& s) {
    out = Names(out, "author", s.authors);
    out = Names(out, "editor", s.editors);
    keys_.PrefetchClash();  // the stem's mark, loaded since WriteSource began, is at hand
    // The year's parts are read where its own room keeps them, up to the note.
    const YearViews year = SplitYearViews(yearText_.Field(s.year));
    if (!year.year.empty()) out = PutIssued(Put(out, ",\"issued\":"), year.year);
    const bool bookName = s.kind == EntryKind::Book && !HasOneLineText(s.title);
    out = AnsiField(out, "title", bookName ? s.container : s.title);
    if (s.kind != EntryKind::Book || IsPartOfBook(s)) out = AnsiField(out, "container-title", s.container);
    out = AnsiField(out, "volume", s.volume);
    out = AnsiField(out, "issue", s.issue);
    out = Pages(out, field_.Field(s.pages));
    out = AnsiField(out, "abstract", s.abstract);
    out = Field(out, "keyword", field_.List(s.keywords, ", "));
    // The document type is no genre ("Article." after every entry): styles
    // print genre, and the filter's option already makes it a keyword.
    out = Note(out, year.note, field_.List(s.addresses, "; "));
    return Put(out, "}");
  }

  // The names as a list of CSL name objects; none at all, no member. All
  // of them are converted at once, parted by CR LF: a plain list (most
  // are) is then copied as it is.
  char* Names(char* out, std::string_view member, std::string_view list) {
    char* const start = out;
    const std::string_view names = field_.List(list, "\r\n");
    const char* p = names.data();
    const char* const end = p + names.size();
    const bool plain = FirstOf(p, end, '"', '\\') == end;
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
      out = out != start ? Put(out, ",") : Put(Put(Put(out, ",\""), member), "\":[");
      if (!name_.literal.empty()) {
        out = Part(Put(out, "{\"literal\":"), name_.literal, plain);
      } else {
        out = Part(Put(out, "{\"family\":"), name_.family, plain);
        out = Part(Put(out, ",\"given\":"), name_.given, plain);
        if (!name_.suffix.empty()) out = Part(Put(out, ",\"suffix\":"), name_.suffix, plain);
      }
      out = Put(out, "}");
    }
    return out != start ? Put(out, "]") : out;
  }

  // The literal of a part of a name. A converted text's only bytes that
  // JSON escapes are '"' and '\\': with none in the list (plain), it is the
  // part in quotes.
  static char* Part(char* out, std::string_view part, bool plain) {
    if (!plain) return WriteJsonUtf8(out, part);
    *out++ = '"';
    if (part.size() < 16) {
      CopyShort(out, part.data(), part.size());  // most parts: no call
      out += part.size();
    } else {
      out = Put(out, part);
    }
    *out++ = '"';
    return out;
  }

  // The year's note and the addresses, joined by "; ".
  char* Note(char* out, std::string_view yearNote, std::string_view addresses) {
    if (yearNote.empty() || addresses.empty()) return Field(out, "note", yearNote.empty() ? addresses : yearNote);
    join_ = yearNote;
    join_ += "; ";
    join_ += addresses;
    return Field(out, "note", join_);
  }

  // The pages as ExpandedPages gives them, with no string of their own: a
  // completed range is all digits and its dash, which need no escape.
  static char* Pages(char* out, std::string_view pages) {
    const PageParts parts = SplitPageParts(pages);
    if (parts.lastStart.empty()) return Field(out, "page", pages);
    out = Put(Put(Put(out, ",\"page\":\""), parts.first), "-");
    return Put(Put(Put(out, parts.lastStart), parts.last), "\"");
  }

  // ,"member": and the value's literal; an empty value, no member.
  static char* Field(char* out, std::string_view member, std::string_view value) {
    if (value.empty()) return out;
    return WriteJsonUtf8(Put(Put(Put(out, ",\""), member), "\":"), value);
  }

  // The same of 8-bit text, turned into UTF-8, one line and the literal's
  // inside in one pass where it is written.
  static char* AnsiField(char* out, std::string_view member, std::string_view ansi) {
    if (ansi.empty()) return out;
    char* const value = Put(Put(Put(out, ",\""), member), "\":\"");
    char* const end = PutOneLineJson(value, ansi);
    return end == value ? out : Put(end, "\"");
  }

  OutputSink& out_;
  FieldText field_;  // these six reused from reference to reference
  FieldText yearText_;
  NameParts name_;
  std::string stem_;
  std::string join_;
  std::string text_;
  long count_ = 0;
  CitationKeys keys_;
};

}  // namespace

std::unique_ptr<ReferenceWriter> MakeCslJsonWriter(OutputSink& out) {
  return std::make_unique<CslJsonWriter>(out);
}
