// BibTeX, readable by BibTeX and by biber for BibLaTeX: UTF-8 text, braced
// values, the characters that BibTeX or LaTeX treat specially escaped, and
// only the entry types and fields of BibLaTeX's data model.
#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bibentry.h"
#include "text.h"
#include "writer.h"

namespace {

using namespace std::string_view_literals;

// Text written from a pointer on, into room made large enough beforehand
// (see BibtexWriter::Bound): no test of the room at each append.
class Cursor {
 public:
  explicit Cursor(char* at) : at_(at) {}
  char* At() const { return at_; }
  // Takes back what was written from to on (or takes in what a routine
  // wrote from At() up to to).
  void MoveTo(char* to) { at_ = to; }
  Cursor& operator+=(std::string_view text) {
    if (!text.empty()) std::memcpy(at_, text.data(), text.size());
    at_ += text.size();
    return *this;
  }
  Cursor& operator+=(char c) {
    *at_++ = c;
    return *this;
  }

 private:
  char* at_;
};

// For each "{" and "}" of the text, whether it has a partner: a "{" closed
// by a later "}". BibTeX counts "\{" as a brace too, so only paired braces
// may be written that way.
std::vector<bool> PairedBraces(std::string_view text) {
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

// The characters that AppendTex does not copy as they are.
struct TexSpecials {
  bool special[256] = {};
  constexpr TexSpecials() {
    for (const char c : {'{', '}', '\\', '~', '^', '#', '$', '%', '&', '_'}) special[static_cast<unsigned char>(c)] = true;
  }
  bool operator()(char c) const { return special[static_cast<unsigned char>(c)]; }
};
constexpr TexSpecials IsTexSpecial;

// The first TeX special from p on (end for none), sixteen bytes at a time
// where SSE2 is there, the last few looked at in a zeroed copy: the specials
// are the ranges 0x23 to 0x26 (# $ % &), 0x5E to 0x5F (^ _) and 0x7D to 0x7E
// (} ~), and 0x5C (\) and 0x7B ({). Signed compares keep the bytes from 0x80
// on out of every range.
#if defined(__SSE2__)
unsigned SpecialMask(const char* p) {
  const auto range = [](__m128i x, char low, char high) {
    return _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(static_cast<char>(low - 1))),
                         _mm_cmplt_epi8(x, _mm_set1_epi8(static_cast<char>(high + 1))));
  };
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i specials = _mm_or_si128(
      _mm_or_si128(range(x, 0x23, 0x26), range(x, 0x5E, 0x5F)),
      _mm_or_si128(range(x, 0x7D, 0x7E),
                   _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(0x5C)), _mm_cmpeq_epi8(x, _mm_set1_epi8(0x7B)))));
  return static_cast<unsigned>(_mm_movemask_epi8(specials));
}

const char* NextTexSpecial(const char* p, const char* const end) {
  for (; end - p >= 16; p += 16)
    if (const unsigned found = SpecialMask(p); found != 0) return p + std::countr_zero(found);
  if (p == end) return p;
  char block[16] = {};  // no zero byte is special
  CopyShort(block, p, static_cast<std::size_t>(end - p));
  const unsigned found = SpecialMask(block);
  return found != 0 ? p + std::countr_zero(found) : end;
}
#else
const char* NextTexSpecial(const char* p, const char* const end) {
  while (p < end && !IsTexSpecial(*p)) ++p;
  return p;
}
#endif

// True when the text holds no TeX special: escaping leaves it as it is.
#if defined(__SSE2__)
// The bytes that may be specials, told with fewer steps: the bytes that
// with 0x20 set are 0x23 to 0x26 (# $ % &, and the control characters
// 0x03 to 0x06 with them) or 0x7B to 0x7F (the other specials, and "[",
// "]", "|" and 0x7F with them). The first range is one signed compare once
// shifted to start at -128; signed compares keep the bytes from 0x80 on
// out of both. A block with none holds no special; the first that has one
// is looked at exactly.
__m128i MaybeSpecialBytes(const char* p) {
  const __m128i x = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8(0x20));
  const __m128i low = _mm_cmplt_epi8(_mm_add_epi8(x, _mm_set1_epi8(0x5D)), _mm_set1_epi8(-124));  // 0x23 + 0x5D = 0x80
  const __m128i high = _mm_cmpgt_epi8(x, _mm_set1_epi8(0x7A));
  return _mm_or_si128(low, high);
}
bool MaybeSpecial(const char* p) { return _mm_movemask_epi8(MaybeSpecialBytes(p)) != 0; }
// The same of 64 bytes, with one test for all four blocks: an abstract is
// mostly passed over.
bool MaybeSpecial64(const char* p) {
  const __m128i any = _mm_or_si128(_mm_or_si128(MaybeSpecialBytes(p), MaybeSpecialBytes(p + 16)),
                                   _mm_or_si128(MaybeSpecialBytes(p + 32), MaybeSpecialBytes(p + 48)));
  return _mm_movemask_epi8(any) != 0;
}

bool NoTexSpecial(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  for (; end - p >= 64; p += 64)
    if (MaybeSpecial64(p)) return NextTexSpecial(p, end) == end;
  for (; end - p >= 16; p += 16)
    if (MaybeSpecial(p)) return NextTexSpecial(p, end) == end;
  if (p == end) return true;
  // The last 16 bytes of a longer text: those before p were passed over
  // already and may be looked at again.
  if (text.size() >= 16) return !MaybeSpecial(end - 16) || NextTexSpecial(p, end) == end;
  char block[16] = {};  // no zero byte may be special
  CopyShort(block, p, static_cast<std::size_t>(end - p));
  return !MaybeSpecial(block) || NextTexSpecial(p, end) == end;
}
#else
bool NoTexSpecial(std::string_view text) {
  return NextTexSpecial(text.data(), text.data() + text.size()) == text.data() + text.size();
}
#endif

// Appends text[begin, end) with the TeX specials escaped. paired is
// PairedBraces of text (empty: no brace is paired).
void AppendTex(Cursor& out, std::string_view text, std::size_t begin, std::size_t end,
               const std::vector<bool>& paired) {
  for (std::size_t i = begin; i < end; ++i) {
    const std::size_t run = i;
    i = static_cast<std::size_t>(NextTexSpecial(text.data() + i, text.data() + end) - text.data());
    out += text.substr(run, i - run);
    if (i == end) break;
    const char c = text[i];
    const bool isPaired = !paired.empty() && paired[i];
    switch (c) {
      case '{': out += isPaired ? "\\{"sv : "\\textbraceleft{}"sv; break;
      case '}': out += isPaired ? "\\}"sv : "\\textbraceright{}"sv; break;
      case '\\': out += "\\textbackslash{}"sv; break;
      case '~': out += "\\textasciitilde{}"sv; break;
      case '^': out += "\\textasciicircum{}"sv; break;
      default:
        out += '\\';
        out += c;
    }
  }
}

void AppendEscaped(Cursor& out, std::string_view text) {
  AppendTex(out, text, 0, text.size(), PairedBraces(text));
}

// A capital letter of the UTF-8 text at i: A-Z and the capitals of
// Windows-1252 (U+00C0 to U+00DE but U+00D7, Œ, Š, Ž, Ÿ).
bool IsCapitalAt(std::string_view s, std::size_t i) {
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
bool KeepsItsCase(std::string_view text, std::size_t begin, std::size_t end) {
  std::size_t i = begin;
  while (i < end && !StartsLetterOrDigit(static_cast<unsigned char>(text[i]))) ++i;
  for (++i; i < end; ++i)
    if (IsCapitalAt(text, i)) return true;
  return false;
}

// The first byte from p on that may begin a capital (end for none): A to Z
// and the first bytes of the UTF-8 of the Windows-1252 capitals (0xC3 to
// 0xC5), sixteen bytes at a time where SSE2 is there.
const char* NextCapitalStart(const char* p, const char* const end) {
#if defined(__SSE2__)
  for (; end - p >= 16; p += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Signed compares: 0xC3 to 0xC5 are -61 to -59.
    const __m128i starts = _mm_or_si128(
        _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8('A' - 1)), _mm_cmplt_epi8(x, _mm_set1_epi8('Z' + 1))),
        _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(-62)), _mm_cmplt_epi8(x, _mm_set1_epi8(-58))));
    if (const int found = _mm_movemask_epi8(starts); found != 0)
      return p + std::countr_zero(static_cast<unsigned>(found));
  }
#endif
  for (; p < end; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC3 && c <= 0xC5)) break;
  }
  return p;
}

// Appends the title with each word that must keep its case braced. A braced
// word that began with a command would be a BibTeX "special character",
// whose letters styles still change: such a word gets a second pair (every
// escape begins with a backslash). The words between braced ones, with the
// blanks between them, are escaped as one run. Only a word with a capital
// can keep its case, so only the words of the capitals are looked at.
// Plain: the title holds no TeX special, and its words are copied.
void AppendTitle(Cursor& out, std::string_view text, bool plain) {
  const std::vector<bool> paired = plain ? std::vector<bool>() : PairedBraces(text);
  const auto append = [&](std::size_t begin, std::size_t end) {
    if (plain) {
      out += text.substr(begin, end - begin);
    } else {
      AppendTex(out, text, begin, end, paired);
    }
  };
  const char* const data = text.data();
  std::size_t run = 0;  // the start of the words not yet written
  for (std::size_t i = 0;;) {
    i = static_cast<std::size_t>(NextCapitalStart(data + i, data + text.size()) - data);
    if (i == text.size()) break;
    std::size_t begin = i;  // the word of that byte, between blanks
    while (begin > 0 && data[begin - 1] != ' ') --begin;
    const std::size_t end = std::min(text.find(' ', i), text.size());
    if (KeepsItsCase(text, begin, end)) {
      append(run, begin);
      const bool command = IsTexSpecial(text[begin]);
      out += command ? "{{"sv : "{"sv;
      append(begin, end);
      out += command ? "}}"sv : "}"sv;
      run = end;
    }
    i = end;
  }
  append(run, text.size());
}

// The text holds the word "and", in any case, between blanks (or the line
// ends that part the names of a list) or the ends. Only the places of an
// "nd" are looked at, found sixteen at a time where SSE2 is there: a list
// of names mostly has none.
bool HasWordAnd(std::string_view text) {
  const auto lower = [](char c) { return static_cast<char>(c | 0x20); };  // of "a", "n" and "d" exactly
  const auto blank = [](char c) { return c == ' ' || c == '\n'; };
  // "and" at i, which has three bytes from it.
  const auto wordAt = [&](std::size_t i) {
    return (i == 0 || blank(text[i - 1])) && lower(text[i]) == 'a' && lower(text[i + 1]) == 'n' &&
           lower(text[i + 2]) == 'd' && (i + 3 == text.size() || blank(text[i + 3]));
  };
  std::size_t i = 1;  // the place of the "n"
#if defined(__SSE2__)
  for (; i + 17 <= text.size(); i += 16) {  // the bytes i to i + 16
    const auto lowered = [&](std::size_t at) {
      return _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at)), _mm_set1_epi8(0x20));
    };
    auto nd = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(lowered(i), _mm_set1_epi8('n')),
                                                                      _mm_cmpeq_epi8(lowered(i + 1), _mm_set1_epi8('d')))));
    for (; nd != 0; nd &= nd - 1)
      if (wordAt(i + static_cast<std::size_t>(std::countr_zero(nd)) - 1)) return true;
  }
#endif
  for (; i + 2 <= text.size(); ++i)
    if (wordAt(i - 1)) return true;
  return false;
}

// Where a name's first comma is (npos for none), and whether another follows.
struct NameCommas {
  std::size_t first = std::string_view::npos;
  bool more = false;
};

// Appends a sound name in BibTeX's "von Last, Jr, First" order; any other
// name braced whole so that it stays one family name, as is a name that
// holds the word "and". An empty name gives nothing. Plain: the name, one
// converted, holds no TeX special, so its parts are appended as they are;
// mayHoldAnd false: the list it is part of holds no word "and".
void AppendName(Cursor& out, std::string_view name, NameParts& n, bool plain, bool mayHoldAnd, const NameCommas& commas) {
  const bool hasAnd = mayHoldAnd && HasWordAnd(name);
  // A plain "Family, Given" is written as it is.
  if (plain && !hasAnd && IsPlainFamilyGiven(name, commas.first, commas.more)) {
    out += name;
    return;
  }
  ParseName(name, n);
  if (plain && n.literal.empty() && !n.family.empty() && !hasAnd) {
    out += n.family;
    if (!n.suffix.empty()) {
      out += ", "sv;
      out += n.suffix;
    }
    out += ", "sv;
    out += n.given;
    return;
  }
  const auto braced = [&out](std::string_view text) {
    out += '{';
    AppendEscaped(out, text);
    out += '}';
  };
  if (!n.literal.empty()) return braced(n.literal);
  if (n.family.empty()) return;
  if (hasAnd) return braced(name);
  // "Family, Given" as the name writes it, with no brace to pair, is one run.
  const char* const familyEnd = n.family.data() + n.family.size();
  if (n.suffix.empty() && n.given.data() == familyEnd + 2 && familyEnd[0] == ',' && familyEnd[1] == ' ') {
    const std::string_view whole(n.family.data(), n.family.size() + 2 + n.given.size());
    if (whole.find('{') == std::string_view::npos) return AppendTex(out, whole, 0, whole.size(), {});
  }
  AppendEscaped(out, n.family);
  if (!n.suffix.empty()) {
    out += ", "sv;
    AppendEscaped(out, n.suffix);
  }
  out += ", "sv;
  AppendEscaped(out, n.given);
}

// The names of an 8-bit list, all turned into UTF-8 and one line in field
// at once.
void AppendNames(Cursor& out, std::string_view list, FieldText& field, NameParts& n) {
  char* const start = out.At();
  const bool plain = NoTexSpecial(list);  // the conversion makes no special
  const std::string_view names = field.List(list, "\n");
  const bool mayHoldAnd = HasWordAnd(names);  // one look for all the names
  // The names one by one (none is empty, none holds an LF), each with its
  // commas found on the way to its end.
  const char* p = names.data();
  const char* const end = p + names.size();
  while (p < end) {
    NameCommas commas;
    const char* stop = FirstOf(p, end, ',', '\n');
    if (stop != end && *stop == ',') {
      commas.first = static_cast<std::size_t>(stop - p);
      stop = FirstOf(stop + 1, end, ',', '\n');
      if (stop != end && *stop == ',') {
        commas.more = true;
        stop = LineEnd(stop, end);
      }
    }
    const std::string_view name(p, static_cast<std::size_t>(stop - p));
    char* const before = out.At();
    if (before != start) out += " and "sv;
    char* const at = out.At();
    AppendName(out, name, n, plain, mayHoldAnd, commas);
    if (out.At() == at) out.MoveTo(before);  // a name that gives nothing: no " and " for it
    p = stop == end ? end : stop + 1;
  }
}

void AppendKeywords(Cursor& out, std::string_view list, FieldText& field) {
  // With no comma and no "{" in the list, no word is braced and no brace
  // pairs: the words joined and escaped as one text are the words escaped
  // one by one and joined (the conversion makes neither character). With
  // no TeX special either, they are written as the conversion joins them.
  const bool noComma = list.find(',') == std::string_view::npos;
  if (noComma && NoTexSpecial(list)) {
    // Most lists are plain words, a line each: their line ends replaced.
    if (char* const end = PutPlainList(out.At(), list, ',', ' '); end != nullptr) return out.MoveTo(end);
    return out.MoveTo(PutOneLineUtf8List(out.At(), list, ", "));
  }
  if (noComma && list.find('{') == std::string_view::npos) {
    const std::string_view words = field.List(list, ", ");
    return AppendTex(out, words, 0, words.size(), {});
  }
  char* const start = out.At();
  ForEachLine(list, [&](std::string_view line) {
    const std::string_view word = field.Field(line);
    if (word.empty()) return;
    if (out.At() != start) out += ", "sv;
    const bool comma = word.find(',') != std::string::npos;
    if (comma) out += '{';
    AppendEscaped(out, word);
    if (comma) out += '}';
  });
}

// @misc takes no pages; the one record of kind "other" that has pages is a
// paper in a volume of proceedings (the CAS filter splits pages out of a
// source only for books and conference proceedings).
const char* EntryType(const EntrySource& s) {
  switch (s.kind) {
    case EntryKind::Article: return "article";
    case EntryKind::Book: return IsPartOfBook(s) ? "incollection" : "book";
    case EntryKind::Other: break;
  }
  return HasOneLineText(s.pages) ? "inproceedings" : "misc";
}

class BibtexWriter : public ReferenceWriter {
 public:
  explicit BibtexWriter(OutputSink& out) : out_(out) {}

  void Write(const Reference& ref) override {
    if (Delivered(ref)) WriteSource(SourceOf(ref));
  }

  // The texts are read where the filter keeps them; no copy is needed.
  void WriteRecord(const RecordView& record, Reference& ref) override {
    if (Delivered(ref)) WriteSource(SourceOf(record));
  }

 private:
  // The room a clash's letters may take beyond the stem in place: the
  // letters of a 64-bit count are at most 14, so more is only guarded.
  static constexpr std::size_t KeySlack = 16;

  // The most an entry of that source and head may take: a byte of a value
  // gives at most 17 (a TeX special's longest escape; a byte beyond ASCII
  // gives 3), a title's braces add 4 a word, a name's parts ", " twice and
  // " and " before it, a keyword "{}" and ", "; the year may be written as
  // year and note, and each field's name and marks take at most 21.
  static std::size_t Bound(const EntrySource& s, std::size_t head) {
    const std::size_t perByte = 17 * (s.container.size() + s.volume.size() + s.issue.size() + s.pages.size() +
                                      s.abstract.size()) +
                                21 * (s.title.size() + 2 * s.container.size() + s.keywords.size()) +
                                26 * (s.authors.size() + s.editors.size()) + 34 * s.year.size();
    return head + KeySlack + perByte + 21 * 14 + 8;
  }

  // Each field is turned into UTF-8 as it is written, straight into the
  // output's room: no Entry, no string per item, no copy of the entry.
  // The key is asked for once the fields are written (its bits, loaded
  // meanwhile, are then at hand); the fields are written after room for a
  // head whose key is the stem, and moved on in the rare clash.
  void WriteSource(const EntrySource& s) {
    const std::string_view type = EntryType(s);
    KeyStem(s, stem_);
    keys_.Prefetch(stem_);
    const std::size_t head = 1 + type.size() + 1 + stem_.size() + 2;
    char* const room = out_.Room(Bound(s, head));
    Cursor out(room + head);
    WriteFields(out, s, type);
    out += "}\n\n"sv;
    const std::string& key = keys_.Next(stem_);
    const std::size_t extra = key.size() - stem_.size();  // a key is its stem and letters
    const auto body = static_cast<std::size_t>(out.At() - (room + head));
    const auto putHead = [&](char* at) {
      Cursor headText(at);
      headText += '@';
      headText += type;
      headText += '{';
      headText += key;
      headText += ",\n"sv;
      return headText.At();
    };
    KeepWithKey(out_, room, head, body, extra, KeySlack, putHead, text_);
  }

  void WriteFields(Cursor& out, const EntrySource& s, std::string_view type) {
    char* at = Open(out, "author");
    AppendNames(out, s.authors, field_, name_);
    Close(out, at);
    at = Open(out, "editor");
    AppendNames(out, s.editors, field_, name_);
    Close(out, at);
    keys_.PrefetchClash();  // the stem's mark is at hand by now
    const bool bookName = s.kind == EntryKind::Book && !IsPartOfBook(s) && !HasOneLineText(s.title);
    at = Open(out, "title");
    const std::string_view title = bookName ? s.container : s.title;
    AppendTitle(out, field_.Field(title), NoTexSpecial(title));
    Close(out, at);
    if (type == "article") Field(out, "journal", s.container);
    if (type == "incollection" || type == "inproceedings") {
      at = Open(out, "booktitle");
      AppendTitle(out, field_.Field(s.container), NoTexSpecial(s.container));
      Close(out, at);
    }
    if (type == "misc") Field(out, "howpublished", s.container);
    // The year's parts are read where its own room keeps them, up to the note.
    const YearViews year = SplitYearViews(yearText_.Field(s.year));
    Line(out, "year", year.year);
    Field(out, "volume", s.volume);
    Field(out, "number", s.issue);
    Pages(out, s.pages);
    Line(out, "note", year.note);
    Field(out, "abstract", s.abstract);
    at = Open(out, "keywords");
    AppendKeywords(out, s.keywords, field_);
    Close(out, at);
  }

  // A field is opened, its value appended, and closed; one whose value
  // came out empty is taken back whole.
  char* Open(Cursor& out, std::string_view name) {
    char* const at = out.At();
    out += "  "sv;
    out += name;
    out += " = {"sv;
    valueStart_ = out.At();
    return at;
  }
  void Close(Cursor& out, char* at) {
    if (out.At() == valueStart_) {
      out.MoveTo(at);
    } else {
      out += "},\n"sv;
    }
  }
  // The pages as one text: a brace of the first page may pair with one of
  // the last. With no TeX special, the parts are copied as they are.
  void Pages(Cursor& out, std::string_view ansi) {
    const PageParts pages = SplitPageParts(field_.Field(ansi));
    if (pages.first.empty()) return;
    char* const at = Open(out, "pages");
    if (NoTexSpecial(ansi)) {
      out += pages.first;
      if (!pages.last.empty()) {
        out += "--"sv;
        out += pages.lastStart;
        out += pages.last;
      }
    } else {
      pages_ = pages.first;
      if (!pages.last.empty()) {
        pages_ += "--"sv;
        pages_ += pages.lastStart;
        pages_ += pages.last;
      }
      AppendEscaped(out, pages_);
    }
    Close(out, at);
  }
  // A field of UTF-8 text.
  void Line(Cursor& out, std::string_view name, std::string_view value) {
    if (value.empty()) return;
    char* const at = Open(out, name);
    AppendEscaped(out, value);
    Close(out, at);
  }
  // A field of 8-bit text, turned into UTF-8 and one line where it is
  // written. With no TeX special in it, it stays as the conversion gives
  // it: that makes no ASCII byte that was not there, so nothing is left to
  // escape. A field with one is converted again, aside, and escaped.
  void Field(Cursor& out, std::string_view name, std::string_view ansi) {
    char* const at = Open(out, name);
    out.MoveTo(PutOneLineUtf8(out.At(), ansi));
    if (out.At() != valueStart_ && !NoTexSpecial(ansi)) {
      out.MoveTo(valueStart_);
      AppendEscaped(out, field_.Field(ansi));
    }
    Close(out, at);
  }

  OutputSink& out_;
  std::string text_;  // these seven reused from reference to reference
  FieldText field_;
  FieldText yearText_;
  NameParts name_;
  std::string stem_;
  std::string pages_;
  char* valueStart_ = nullptr;
  CitationKeys keys_;
};

}  // namespace

std::unique_ptr<ReferenceWriter> MakeBibtexWriter(OutputSink& out) {
  return std::make_unique<BibtexWriter>(out);
}
