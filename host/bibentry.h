// A delivered reference as the output formats see it: the slots of the
// filter's record read by what each filter puts into them, in UTF-8.
//
// Which filter a record comes from, and so what its slot 12 holds and which
// Authors text means no author, is known_filters.h's to say.
#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "reference.h"
#include "text.h"

enum class EntryKind { Article, Book, Other };

struct Entry {
  EntryKind kind = EntryKind::Other;
  std::vector<std::string> authors;
  std::vector<std::string> editors;
  std::string year;
  std::string title;
  std::string container;  // journal, book or report name
  std::string volume;
  std::string issue;
  std::string pages;
  std::string abstract;
  std::vector<std::string> keywords;
  std::vector<std::string> addresses;
  std::string docType;  // the BIDS (ISI) document type
  std::string keyStem;  // ASCII: first name's family, year, first significant title word
};

// True when the call delivered a reference (LoadMore or LoadLast).
inline bool Delivered(const Reference& ref) { return ref.status == LoadMore || ref.status == LoadLast; }

// The slots each field of an Entry is read from, still 8-bit text (empty
// where the field is: no slot, or the text that stands for no author): for a
// writer that turns each field into its output as it writes it. The lists
// hold one item a line.
struct EntrySource {
  EntryKind kind = EntryKind::Other;
  std::string_view authors;  // list
  std::string_view editors;  // list
  std::string_view year;
  std::string_view title;
  std::string_view container;
  std::string_view volume;
  std::string_view issue;
  std::string_view pages;
  std::string_view abstract;
  std::string_view keywords;   // list
  std::string_view addresses;  // list
  std::string_view docType;
  bool slot12Editors = false;  // the record's filter puts editors in slot 12
};
EntrySource SourceOf(const Reference& ref);
// The same read where the filter keeps the record, for a writer that
// writes it before the filter's next call: no copy of its texts.
EntrySource SourceOf(const RecordView& record);

// The first byte a or b from p on (end for none), sixteen bytes at a time
// where SSE2 is there and sixteen are left; inline, as it runs for every
// item of every list.
inline const char* FirstOf(const char* p, const char* const end, char a, char b) {
#if defined(__SSE2__)
  for (; end - p >= 16; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int found =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(a)), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(b))));
    if (found != 0) return p + std::countr_zero(static_cast<unsigned>(found));
  }
#endif
  while (p < end && *p != a && *p != b) ++p;
  return p;
}

// The first CR or LF from p on (end for none).
inline const char* LineEnd(const char* p, const char* const end) { return FirstOf(p, end, '\r', '\n'); }

// A converted name (no blank at its ends or beside another) written
// "Family, Given", comma the place of its only comma (npos for none): its
// two parts are then the text on each side of ", ", as ParseName finds
// them, with no parse needed.
inline bool IsPlainFamilyGiven(std::string_view name, std::size_t comma, bool moreCommas) {
  return comma != std::string_view::npos && !moreCommas && comma > 0 && name[comma - 1] != ' ' &&
         comma + 2 < name.size() && name[comma + 1] == ' ';
}

// Calls each with every line of the text (split at each CR and each LF),
// empty ones too.
template <typename F>
void ForEachLine(std::string_view text, F each) {
  const char* p = text.data();
  const char* const end = p + text.size();
  for (;;) {
    const char* start = p;
    p = LineEnd(p, end);
    each(std::string_view(start, static_cast<std::size_t>(p - start)));
    if (p == end) return;
    ++p;
  }
}

// Calls each with every item of a list that FieldText::List joined by
// "\n": no item holds a line end, and none is empty.
template <typename F>
void ForEachItem(std::string_view items, F each) {
  while (!items.empty()) {
    const std::size_t end = std::min(items.find('\n'), items.size());
    each(items.substr(0, end));
    items.remove_prefix(std::min(end + 1, items.size()));
  }
}

// Fields of an EntrySource turned into UTF-8 and one line, as MakeEntry
// turns them, into room kept from call to call (grown, never cleared): for
// a writer that needs each field's text in hand but no Entry.
class FieldText {
 public:
  // The field's text, valid until the next call.
  std::string_view Field(std::string_view ansi);
  // The items of a list, each as Field gives it and the empty ones left
  // out, joined by the separator; valid until the next call.
  std::string_view List(std::string_view ansi, std::string_view separator);

 private:
  char* Room(std::size_t size);

  std::unique_ptr<char[]> room_;
  std::size_t size_ = 0;
};

Entry MakeEntry(const Reference& ref);
// The same entry written into e, whose strings keep the room they have: a
// writer fills one entry for every reference it writes.
void MakeEntry(const Reference& ref, Entry& e);

// The entry's keyStem, from its source, for a writer with no Entry.
void KeyStem(const EntrySource& s, std::string& stem);

// A chapter or paper inside a book: a book record that names both its own
// title and the book it is part of.
inline bool IsPartOfBook(const Entry& e) {
  return e.kind == EntryKind::Book && !e.title.empty() && !e.container.empty();
}
// The same of the entry a source gives.
inline bool IsPartOfBook(const EntrySource& s) {
  return s.kind == EntryKind::Book && HasOneLineText(s.title) && HasOneLineText(s.container);
}

// "3205-3211" is the range 3205 to 3211; an end page written short is read
// as sources abbreviate it, "214-25" as 214 to 225 (both ends numbers, the
// end shorter than the start and not below it once completed). A text that
// is no single range is all first page.
struct PageRange {
  std::string first;
  std::string last;       // empty when the pages are no range
  bool expanded = false;  // last was completed from an abbreviated end
};
PageRange SplitPages(const std::string& pages);
// The same parts as views into the pages, the last page as the start it
// takes from the first (empty unless completed) and its own text: for a
// writer that writes them with no string of their own (SplitPages makes
// its strings from them).
struct PageParts {
  std::string_view first;
  std::string_view lastStart;  // set when the last page was completed from an abbreviated end
  std::string_view last;
};
PageParts SplitPageParts(std::string_view pages);
// The pages as one text: "214-225" for "214-25", any other text as it is.
std::string ExpandedPages(const std::string& pages);

// The year the formats write: the first run of exactly four digits ("1995"
// of "1995-1996" or of "1996 (Pub. 1997)"), and the full text as a note when
// it says more than that year. A text without four digits is the year as it
// is, with no note.
struct YearParts {
  std::string year;
  std::string note;
};
YearParts SplitYear(const std::string& text);
// The same parts as views into the text (SplitYear makes its strings from them).
struct YearViews {
  std::string_view year;
  std::string_view note;
};
YearViews SplitYearViews(std::string_view text);

// A person's name in the parts the formats keep apart. "Family, Given",
// "Family, Given, Suffix" and "Family, Suffix, Given" (suffixes Jr, Sr, II,
// III, IV, 2nd, 3rd, 4th, each with or without a period) are sound forms;
// every other name, and one whose family or given part is empty, is a
// literal: one name not to be taken apart (", Anonymous" is "Anonymous").
struct PersonName {
  std::string family;
  std::string given;
  std::string suffix;   // suffixes of several parts joined by spaces
  std::string literal;  // set when the name has no sound form; empty name: all empty
};
PersonName ParseName(const std::string& name);
// The same parts as views into the name, but the suffix, which may join
// several parts: the form the writers use, with no string per part.
struct NameParts {
  std::string_view family;
  std::string_view given;
  std::string suffix;
  std::string_view literal;
};
void ParseName(std::string_view name, NameParts& n);

// Citation keys unique in one output: the entry's stem as it is the first
// time, then with "a", "b", ... "z", "aa", ... appended, the first that no
// earlier key of the output took. The keys given are kept as the bits of a
// fixed filter (2 MiB), so memory stays flat however long the output: no
// key is ever given twice, and only among hundreds of thousands of keys may
// one rarely get a letter it did not strictly need. A fixed table of marks
// (512 KiB) remembers how far the keys of a recently clashed stem are taken,
// so that a stem met for the k-th time is not tried k times.
class CitationKeys {
 public:
  // The key, valid until the next call.
  const std::string& Next(const Entry& e) { return Next(e.keyStem); }
  const std::string& Next(std::string_view stem);
  // Starts loading what Next(stem) will read first (the stem's bits and
  // mark), so that a writer that asks for the key after other work finds
  // them at hand instead of waiting for memory. Changes nothing.
  void Prefetch(std::string_view stem);
  // Then, some work later, once that mark is likely at hand: when it says
  // the stem has clashed, starts loading the bits of the key Next tries
  // first instead. Changes nothing.
  void PrefetchClash();

 private:
  // A key's two hashes, made once for every use of the key: each is a
  // chain of multiplies, one a byte.
  struct Hashes {
    std::uint64_t first;
    std::uint64_t step;
  };
  static Hashes HashesOf(std::string_view key);
  bool Given(Hashes key) const;
  void PrefetchBits(Hashes key) const;
  void Take(Hashes key);

  struct StemMark {
    std::uint32_t check : 24;  // the top bits of the stem's hash; 0 with taken 0: unused
    std::uint32_t taken : 8;   // how many of the stem's keys, in order, are known taken (at most 255)
  };

  // Gives back the table of the bits.
  static void FreeTable(void* table);

  std::unique_ptr<std::uint64_t, void (*)(void*)> bits_{nullptr, &FreeTable};
  std::unique_ptr<StemMark, void (*)(void*)> marks_{nullptr, &std::free};
  std::string key_;
  std::string prefetched_;  // the stem of the last Prefetch, and its hashes
  Hashes prefetchedHashes_ = HashesOf({});
  std::string likely_;  // the key of a clashed stem that PrefetchClash loaded, and its hashes
  Hashes likelyHashes_ = HashesOf({});
};
