// The readable listing: one block per reference, a field per line, long
// values wrapped under their label.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bibentry.h"
#include "platform/visible.h"
#include "text.h"
#include "writer.h"

namespace {

constexpr std::size_t Width = 78;
constexpr std::size_t LabelWidth = 11;  // "  Keywords:" and the like

// The first characters (code points) of UTF-8 text, at most limit of them,
// and whether two blanks stand side by side among them.
struct Prefix {
  std::size_t bytes = 0;
  std::size_t characters = 0;
  bool blankPair = false;
};

// Eight bytes at a time while a whole block cannot pass the limit: the
// bytes that begin no character (0b10xxxxxx) are marked by their top bit,
// moved to the bottom of each byte and summed into the top byte; a blank is
// a byte whose xor with a blank is zero, found exactly from the sum of its
// low seven bits and its top bit.
Prefix FirstCharacters(std::string_view utf8, std::size_t limit) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  constexpr std::uint64_t low = 0x7F7F7F7F7F7F7F7Fu;
  Prefix n;
  char before = 0;
#if defined(__SSE2__)
  // The same sixteen bytes at a time: the bytes 0x80 to 0xBF are those below
  // -64 as signed bytes, counted by summing a one for each. The blanks are
  // a mask, each block's shifted on by one with the last blank before it.
  unsigned pairs = 0, lastBlank = 0;
  for (; utf8.size() - n.bytes >= 16 && n.characters + 16 <= limit; n.bytes += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(utf8.data() + n.bytes));
    const __m128i continuation = _mm_and_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(-64)), _mm_set1_epi8(1));
    const __m128i sums = _mm_sad_epu8(continuation, _mm_setzero_si128());
    n.characters += 16 - static_cast<std::size_t>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    const auto blank = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))));
    pairs |= blank & ((blank << 1) | lastBlank);
    lastBlank = blank >> 15;
  }
  n.blankPair = pairs != 0;
  if (n.bytes > 0) before = utf8[n.bytes - 1];
  // The last few characters, when sixteen bytes of ASCII follow: one
  // character a byte, the rest of the limit taken at once.
  if (utf8.size() - n.bytes >= 16 && n.characters < limit) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(utf8.data() + n.bytes));
    if (_mm_movemask_epi8(bytes) == 0) {
      const std::size_t k = limit - n.characters;  // below 16
      const unsigned blank = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')))) &
                             ((1u << k) - 1);
      n.blankPair = n.blankPair || (blank & (blank << 1)) != 0 || (before == ' ' && (blank & 1) != 0);
      n.bytes += k;
      n.characters = limit;
      return n;
    }
  }
#endif
  for (std::uint64_t block; utf8.size() - n.bytes >= 8 && n.characters + 8 <= limit; n.bytes += 8) {
    std::memcpy(&block, utf8.data() + n.bytes, 8);
    const std::uint64_t continuation = block & ~(block << 1) & ~low;
    n.characters += 8 - (((continuation >> 7) * ones) >> 56);
    const std::uint64_t x = block ^ (0x20 * ones);
    const std::uint64_t blank = ~(((x & low) + low) | x) & ~low;
    n.blankPair = n.blankPair || (blank & (blank << 8)) != 0 || (before == ' ' && utf8[n.bytes] == ' ');
    before = utf8[n.bytes + 7];
  }
  for (; n.bytes < utf8.size(); before = utf8[n.bytes++]) {
    const bool starts = (static_cast<unsigned char>(utf8[n.bytes]) & 0xC0) != 0x80;
    if (starts && n.characters == limit) break;
    n.characters += starts;
    n.blankPair = n.blankPair || (before == ' ' && utf8[n.bytes] == ' ');
  }
  return n;
}

// The bytes of the first limit characters of UTF-8 text when those bytes
// (the first min(limit, size)) are all ASCII, one character each; else 0.
// Sixteen bytes at a time where SSE2 is there, else eight; the last few by
// loads that may overlap those before, kept in registers: a copy of them
// through memory would keep its load waiting for the copy's byte stores.
std::size_t AsciiReach(std::string_view utf8, std::size_t limit) {
  const std::size_t n = std::min(limit, utf8.size());
  const char* const p = utf8.data();
#if defined(__SSE2__)
  if (n >= 16) {
    __m128i any = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16));
    for (std::size_t i = 0; n - i > 16; i += 16)
      any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    return _mm_movemask_epi8(any) != 0 ? 0 : n;
  }
#endif
  const auto load = [p](std::size_t at, std::size_t size) {
    std::uint64_t block = 0;
    std::memcpy(&block, p + at, size);
    return block;
  };
  std::uint64_t bits = 0;
  if (n >= 8) {
    for (std::size_t i = 0; n - i > 8; i += 8) bits |= load(i, 8);
    bits |= load(n - 8, 8);
  } else if (n >= 4) {
    bits = load(0, 4) | load(n - 4, 4);
  } else if (n > 0) {
    bits = load(0, 1) | load(n / 2, 1) | load(n - 1, 1);
  }
  return (bits & 0x8080808080808080u) != 0 ? 0 : n;
}

// The place of the last blank of text (npos for none): sixteen bytes at a
// time from the end where SSE2 is there, as a line's last blank within reach
// is mostly among its last few bytes.
std::size_t LastBlank(std::string_view text) {
  std::size_t n = text.size();
#if defined(__SSE2__)
  for (; n >= 16; n -= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + n - 16));
    const auto blanks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))));
    if (blanks != 0) return n - 16 + static_cast<std::size_t>(31 - std::countl_zero(blanks));
  }
#endif
  while (n > 0)
    if (text[--n] == ' ') return n;
  return std::string_view::npos;
}

std::string_view KindName(EntryKind kind) {
  switch (kind) {
    case EntryKind::Article: return "Article";
    case EntryKind::Book: return "Book";
    case EntryKind::Other: break;
  }
  return "Other";
}

class TextWriter : public ReferenceWriter {
 public:
  // On a terminal, control characters in the texts are shown as escapes; a
  // file or a pipe gets the text as it is.
  explicit TextWriter(OutputSink& out) : out_(out), terminal_(out.Terminal()) {}

  void Write(const Reference& ref) override {
    if (Delivered(ref)) WriteSource(SourceOf(ref));
  }

  // The texts are read where the filter keeps them; no copy is needed.
  void WriteRecord(const RecordView& record, Reference& ref) override {
    if (Delivered(ref)) WriteSource(SourceOf(record));
  }

 private:
  // Each field is turned into UTF-8 as it is written, into room of its
  // own, and each line written in place into the output, in room for its
  // longest: no Entry, no string per item, no copy of the entry. On a
  // terminal the entry is gathered first, to be shown as a whole.
  void WriteSource(const EntrySource& s) {
    const std::string_view kind = KindName(s.kind);
    char* const start = LineRoom(1 + 20 + 2 + kind.size() + 1);
    char* to = start;
    if (count_ > 0) *to++ = '\n';
    to = std::to_chars(to, to + 20, ++count_).ptr;
    to = Copy(Copy(to, ". "), kind);
    *to++ = '\n';
    KeepLine(start, to);
    Line("Authors", field_.List(s.authors, "; "));
    Line("Editors", field_.List(s.editors, "; "));
    Line("Title", field_.Field(s.title));
    Line(s.kind == EntryKind::Article ? "Journal" : s.kind == EntryKind::Book ? "Book" : "Source",
         field_.Field(s.container));
    Line("Year", field_.Field(s.year));
    Line("Volume", field_.Field(s.volume));
    Line("Issue", field_.Field(s.issue));
    Line("Pages", ExpandedPages(std::string(field_.Field(s.pages))));
    Line("Type", field_.Field(s.docType));
    Line("Keywords", field_.List(s.keywords, "; "));
    Line("Address", field_.List(s.addresses, "; "));
    Line("Abstract", field_.Field(s.abstract));
    if (terminal_) {
      out_.Put(platform::VisibleText(text_, true));
      text_.clear();
    }
  }

  static char* Copy(char* to, std::string_view text) {
    std::memcpy(to, text.data(), text.size());
    return to + text.size();
  }

  // Room for a line of size bytes at most, in the output or, on a
  // terminal, after the entry gathered so far; what is kept ends at end.
  char* LineRoom(std::size_t size) {
    if (!terminal_) return out_.Room(size);
    const std::size_t used = text_.size();
    text_.resize(used + size);
    return text_.data() + used;
  }
  void KeepLine(char* start, char* end) {
    if (!terminal_) return out_.Keep(static_cast<std::size_t>(end - start));
    text_.resize(static_cast<std::size_t>(end - text_.data()));
  }

  // The bytes NewLine may write beyond the break and the indent.
  static constexpr std::size_t NewLineSlack = 16;

  // Words wrapped at Width, continuation lines indented under the value,
  // one line of text as the conversion gives it.
  void Line(std::string_view label, std::string_view value) {
    if (value.empty()) return;
    const std::size_t indent = std::max(2 + label.size() + 1 + 1, LabelWidth + 1);
    // Every line break takes the place of a blank and follows at least one
    // byte of a word: at most one for every two bytes of the value.
    char* const start = LineRoom(indent + value.size() + (value.size() / 2 + 1) * (1 + indent) + 1 + NewLineSlack);
    std::memset(start, ' ', indent);
    std::memcpy(start + 2, label.data(), label.size());
    start[2 + label.size()] = ':';
    char* to = start + indent;
    // Blanks at the ends are empty words, which give nothing.
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    // Where a line's reach has single blanks (as every value of an entry
    // has), the line is the words up to the last blank within reach of the
    // width, copied whole, or a first word too long for it standing alone.
    // Every value is a converted one, with no two blanks side by side, so
    // a line's reach that is ASCII needs no count of characters or blanks:
    // its bytes are its characters.
    const std::size_t room = Width > indent ? Width - indent : 0;
    for (std::size_t pos = 0; pos < value.size();) {
      while (pos < value.size() && value[pos] == ' ') ++pos;  // empty words begin no line
      const std::string_view rest = value.substr(pos);
      Prefix reach;
      if (const std::size_t ascii = room > 0 ? AsciiReach(rest, room + 1) : 0; ascii > 0) {
        reach.bytes = reach.characters = ascii;
      } else {
        reach = FirstCharacters(rest, room + 1);
      }
      if (reach.blankPair || room == 0) {
        pos = WrapOneLine(value, pos, indent, to);
        continue;
      }
      if (reach.characters <= room) {
        to = Copy(to, rest);
        break;
      }
      std::size_t end = LastBlank(rest.substr(0, reach.bytes));
      if (end == std::string_view::npos) end = rest.find(' ');
      if (end == std::string_view::npos) {
        to = Copy(to, rest);
        break;
      }
      to = NewLine(Copy(to, rest.substr(0, end)), indent);
      pos += end + 1;
    }
    *to++ = '\n';
    KeepLine(start, to);
  }

  // Writes the words from pos (not a blank) on the line begun, one by one:
  // the words that stay on one line with a single blank between them in
  // the value as well are copied as one piece. Returns where the next line
  // begins (the end of the value when it is done), its break written.
  static std::size_t WrapOneLine(std::string_view value, std::size_t pos, std::size_t indent, char*& to) {
    const char* const data = value.data();
    std::size_t column = indent;
    bool first = true;
    std::size_t pieceStart = pos, pieceEnd = pos;  // the words not yet copied
    const auto flush = [&] { to = Copy(to, value.substr(pieceStart, pieceEnd - pieceStart)); };
    while (pos < value.size()) {
      // The word at pos and its width in characters (code points), in one pass.
      std::size_t end = pos, columns = 0;
      for (; end < value.size() && data[end] != ' '; ++end) columns += (static_cast<unsigned char>(data[end]) & 0xC0) != 0x80;
      const std::size_t start = pos;
      pos = end + 1;
      if (end == start) continue;
      if (!first && column + 1 + columns > Width) {
        flush();
        to = NewLine(to, indent);
        return start;
      }
      if (!first && start != pieceEnd + 1) {
        flush();
        *to++ = ' ';
        pieceStart = start;
      }
      column += (first ? 0 : 1) + columns;
      pieceEnd = end;
      first = false;
    }
    flush();
    return value.size();
  }

  // The line end and the indent.
  // The line end and the indent: for the usual indent, sixteen bytes of
  // a text made once (the line's room has the slack for them).
  static char* NewLine(char* to, std::size_t indent) {
    static constexpr char breakAndBlanks[17] = "\n               ";
    if (indent < 16) {
      std::memcpy(to, breakAndBlanks, 16);
      return to + 1 + indent;
    }
    *to++ = '\n';
    std::memset(to, ' ', indent);
    return to + indent;
  }

  OutputSink& out_;
  bool terminal_;
  std::string text_;  // an entry gathered for a terminal; these two reused from reference to reference
  FieldText field_;
  long count_ = 0;
};

}  // namespace

std::unique_ptr<ReferenceWriter> MakeTextWriter(OutputSink& out) { return std::make_unique<TextWriter>(out); }
