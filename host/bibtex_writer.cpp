// BibTeX, readable by BibTeX and by biber for BibLaTeX: UTF-8 text, braced
// values, the characters that BibTeX or LaTeX treat specially escaped.
#include "entry.h"
#include "writer.h"

namespace {

// Braces stay balanced: the escapes of "{" and "}" are commands, not "\{".
std::string Escape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '{': out += "\\textbraceleft{}"; break;
      case '}': out += "\\textbraceright{}"; break;
      case '\\': out += "\\textbackslash{}"; break;
      case '~': out += "\\textasciitilde{}"; break;
      case '^': out += "\\textasciicircum{}"; break;
      case '#': case '$': case '%': case '&': case '_':
        out += '\\';
        out += c;
        break;
      default: out += c;
    }
  }
  return out;
}

bool HasWordAnd(const std::string& name) {
  std::string lower;
  for (const char c : name) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return (" " + lower + " ").find(" and ") != std::string::npos;
}

// "Family, Given" names are BibTeX's own form; any other name is braced so
// that it stays one family name, as is a name that holds the word "and".
std::string Names(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) {
    if (!out.empty()) out += " and ";
    const bool brace = name.find(',') == std::string::npos || HasWordAnd(name);
    out += brace ? '{' + Escape(name) + '}' : Escape(name);
  }
  return out;
}

std::string Keywords(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : words) {
    if (!out.empty()) out += ", ";
    out += word.find(',') == std::string::npos ? Escape(word) : '{' + Escape(word) + '}';
  }
  return out;
}

std::string Join(const std::vector<std::string>& items, const char* separator) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : separator) + Escape(item);
  return out;
}

class BibtexWriter : public ReferenceWriter {
 public:
  explicit BibtexWriter(OutputSink& out) : out_(out) {}

  void Write(const Reference& ref) override {
    if (!Delivered(ref)) return;
    const Entry e = MakeEntry(ref);
    const bool inBook = IsPartOfBook(e);
    const char* type = e.kind == EntryKind::Article ? "article"
                       : e.kind == EntryKind::Book  ? (inBook ? "incollection" : "book")
                                                    : "misc";
    text_ = std::string("@") + type + "{" + CitationKey(e, ++count_) + ",\n";
    Raw("author", Names(e.authors));
    Raw("editor", Names(e.editors));
    Field("title", e.kind == EntryKind::Book && !inBook && e.title.empty() ? e.container : e.title);
    if (e.kind == EntryKind::Article) Field("journal", e.container);
    if (inBook) Field("booktitle", e.container);
    if (e.kind == EntryKind::Other) Field("howpublished", e.container);
    Field("year", e.year);
    Field("volume", e.volume);
    Field("number", e.issue);
    const PageRange pages = SplitPages(e.pages);
    Field("pages", pages.last.empty() ? pages.first : pages.first + "--" + pages.last);
    Field("abstract", e.abstract);
    Raw("keywords", Keywords(e.keywords));
    Raw("affiliation", Join(e.addresses, "; "));
    Field("entrysubtype", e.docType);
    text_ += "}\n\n";
    out_.Put(text_);
  }

 private:
  void Field(const char* name, const std::string& value) { Raw(name, Escape(value)); }
  void Raw(const char* name, const std::string& value) {
    if (!value.empty()) text_ += std::string("  ") + name + " = {" + value + "},\n";
  }

  OutputSink& out_;
  std::string text_;
  long count_ = 0;
};

}  // namespace

std::unique_ptr<ReferenceWriter> MakeBibtexWriter(OutputSink& out) {
  return std::make_unique<BibtexWriter>(out);
}
