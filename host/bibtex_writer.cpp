// BibTeX, readable by BibTeX and by biber for BibLaTeX: UTF-8 text, braced
// values, the characters that BibTeX or LaTeX treat specially escaped, and
// only the entry types and fields of BibLaTeX's data model.
#include <algorithm>
#include <vector>

#include "bibentry.h"
#include "writer.h"

namespace {

// For each "{" and "}" of the text, whether it has a partner: a "{" closed
// by a later "}". BibTeX counts "\{" as a brace too, so only paired braces
// may be written that way.
std::vector<bool> PairedBraces(const std::string& text) {
  if (text.find('{') == std::string::npos) return {};  // no pair at all: the common case
  std::vector<bool> paired(text.size(), false);
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{') {
      open.push_back(i);
    } else if (text[i] == '}' && !open.empty()) {
      paired[i] = paired[open.back()] = true;
      open.pop_back();
    }
  }
  return paired;
}

// The characters that EscapeRange does not copy as they are.
bool IsTexSpecial(char c) {
  switch (c) {
    case '{': case '}': case '\\': case '~': case '^': case '#': case '$': case '%': case '&': case '_': return true;
    default: return false;
  }
}

// paired is PairedBraces of text (empty: no brace is paired).
std::string EscapeRange(const std::string& text, std::size_t begin, std::size_t end, const std::vector<bool>& paired) {
  std::string out;
  out.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) {
    const std::size_t run = i;
    while (i < end && !IsTexSpecial(text[i])) ++i;
    out.append(text, run, i - run);
    if (i == end) break;
    const char c = text[i];
    const bool isPaired = !paired.empty() && paired[i];
    switch (c) {
      case '{': out += isPaired ? "\\{" : "\\textbraceleft{}"; break;
      case '}': out += isPaired ? "\\}" : "\\textbraceright{}"; break;
      case '\\': out += "\\textbackslash{}"; break;
      case '~': out += "\\textasciitilde{}"; break;
      case '^': out += "\\textasciicircum{}"; break;
      default:
        out += '\\';
        out += c;
    }
  }
  return out;
}

std::string Escape(const std::string& text) { return EscapeRange(text, 0, text.size(), PairedBraces(text)); }

// "{" + text + "}", built by appending: GCC 12's -Wrestrict misfires on the
// operator+ form in optimised builds.
std::string Braced(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '{';
  out += text;
  out += '}';
  return out;
}

// A capital letter of the UTF-8 text at i: A-Z and the capitals of
// Windows-1252 (U+00C0 to U+00DE but U+00D7, Œ, Š, Ž, Ÿ).
bool IsCapitalAt(const std::string& s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c >= 'A' && c <= 'Z') return true;
  if (i + 1 >= s.size() || c < 0xC0 || c > 0xC5) return false;
  const unsigned point = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
  return (point >= 0xC0 && point <= 0xDE && point != 0xD7) || point == 0x152 || point == 0x160 ||
         point == 0x17D || point == 0x178;
}

// A digit, an ASCII letter, or the first byte of a Latin letter beyond ASCII.
bool StartsLetterOrDigit(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC3 && c <= 0xC5);
}

// A word that a style's change of case would spoil: a capital after its
// first letter or digit ("EXAFS", "TiO2", "Hartree-Fock", "pH", "29Si").
bool KeepsItsCase(const std::string& text, std::size_t begin, std::size_t end) {
  std::size_t i = begin;
  while (i < end && !StartsLetterOrDigit(static_cast<unsigned char>(text[i]))) ++i;
  for (++i; i < end; ++i)
    if (IsCapitalAt(text, i)) return true;
  return false;
}

// A title with each word that must keep its case braced. A braced word that
// began with a command would be a BibTeX "special character", whose letters
// styles still change: such a word gets a second pair.
std::string Title(const std::string& text) {
  const std::vector<bool> paired = PairedBraces(text);
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      out += text[i++];
      continue;
    }
    const std::size_t end = std::min(text.find(' ', i), text.size());
    std::string word = EscapeRange(text, i, end, paired);
    if (KeepsItsCase(text, i, end)) word = word.starts_with('\\') ? Braced(Braced(word)) : Braced(word);
    out += word;
    i = end;
  }
  return out;
}

bool HasWordAnd(const std::string& name) {
  std::string lower;
  for (const char c : name) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return (" " + lower + " ").find(" and ") != std::string::npos;
}

// A sound name in BibTeX's "von Last, Jr, First" order; any other name
// braced whole so that it stays one family name, as is a name that holds
// the word "and". An empty name is left out.
std::string Name(const std::string& name) {
  const PersonName n = ParseName(name);
  if (!n.literal.empty()) return Braced(Escape(n.literal));
  if (n.family.empty()) return "";
  if (HasWordAnd(name)) return Braced(Escape(name));
  std::string out = Escape(n.family);
  if (!n.suffix.empty()) out += ", " + Escape(n.suffix);
  return out + ", " + Escape(n.given);
}

std::string Names(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) {
    const std::string written = Name(name);
    if (written.empty()) continue;
    if (!out.empty()) out += " and ";
    out += written;
  }
  return out;
}

std::string Keywords(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : words) {
    if (!out.empty()) out += ", ";
    out += word.find(',') == std::string::npos ? Escape(word) : Braced(Escape(word));
  }
  return out;
}

// @misc takes no pages; the one record of kind "other" that has pages is a
// paper in a volume of proceedings (the CAS filter splits pages out of a
// source only for books and conference proceedings).
const char* EntryType(const Entry& e) {
  switch (e.kind) {
    case EntryKind::Article: return "article";
    case EntryKind::Book: return IsPartOfBook(e) ? "incollection" : "book";
    case EntryKind::Other: break;
  }
  return e.pages.empty() ? "misc" : "inproceedings";
}

class BibtexWriter : public ReferenceWriter {
 public:
  explicit BibtexWriter(OutputSink& out) : out_(out) {}

  void Write(const Reference& ref) override {
    if (!Delivered(ref)) return;
    const Entry e = MakeEntry(ref);
    const std::string type = EntryType(e);
    text_ = "@" + type + "{" + keys_.Next(e) + ",\n";
    Raw("author", Names(e.authors));
    Raw("editor", Names(e.editors));
    const bool bookName = e.kind == EntryKind::Book && !IsPartOfBook(e) && e.title.empty();
    Raw("title", Title(bookName ? e.container : e.title));
    if (type == "article") Field("journal", e.container);
    if (type == "incollection" || type == "inproceedings") Raw("booktitle", Title(e.container));
    if (type == "misc") Field("howpublished", e.container);
    const YearParts year = SplitYear(e.year);
    Field("year", year.year);
    Field("volume", e.volume);
    Field("number", e.issue);
    const PageRange pages = SplitPages(e.pages);
    Field("pages", pages.last.empty() ? pages.first : pages.first + "--" + pages.last);
    Field("note", year.note);
    Field("abstract", e.abstract);
    Raw("keywords", Keywords(e.keywords));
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
  CitationKeys keys_;
};

}  // namespace

std::unique_ptr<ReferenceWriter> MakeBibtexWriter(OutputSink& out) {
  return std::make_unique<BibtexWriter>(out);
}
