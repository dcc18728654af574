// The reading of a filter's slots into an Entry, and the parts of pages,
// years, names and keys that every format shares.
#include "bibentry.h"

#include <new>
#include <utility>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "known_filters.h"
#include "text.h"

namespace {

constexpr std::size_t StemPartLimit = 24;

// The slot's text as one line of UTF-8, into out.
void Field(std::string_view text, std::string& out) {
  out.clear();
  AppendOneLineUtf8(out, text);
}

// The items of a list slot (its lines, split at CR LF or at a lone CR or
// LF), each as one line of UTF-8, the empty ones left out. The strings
// already in items are written over, keeping their room.
void List(std::string_view text, std::vector<std::string>& items) {
  std::size_t n = 0;
  ForEachLine(text, [&](std::string_view line) {
    if (line.empty()) return;
    if (n == items.size()) items.emplace_back();
    std::string& item = items[n];
    item.clear();
    AppendOneLineUtf8(item, line);
    n += !item.empty();
  });
  items.resize(n);
}

std::string_view SlotText(const Reference& ref, int slot) {
  const auto& text = ref.Slot(slot);
  return text ? std::string_view(*text) : std::string_view();
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The first line of a list slot that is not empty once trimmed of blanks
// and tabs, so trimmed ("" for none).
std::string_view FirstItem(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  for (;;) {
    const char* start = p;
    p = LineEnd(p, end);
    std::string_view line(start, static_cast<std::size_t>(p - start));
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (!line.empty() || p == end) return line;
    ++p;
  }
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A digit, a letter, or a byte of a character beyond ASCII.
bool IsWordChar(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  const auto lower = static_cast<unsigned char>(c | 0x20);
  return (c >= '0' && c <= '9') || (lower >= 'a' && lower <= 'z') || c >= 0x80;
}

// Words that do not name what a title is about, as AppendAsciiStem gives them.
constexpr std::array<std::string_view, 38> MinorWords = {
    "a",   "an",  "the", "of",  "on",  "in",  "at",  "to",   "for", "from", "by",  "with", "and",
    "or",  "as",  "into", "via", "der", "die", "das", "den", "des", "ein",  "eine", "und", "von",
    "zur", "zum", "uber", "le",  "la",  "les", "un",  "une", "et",  "du",   "de",  "el"};
// No minor word is longer: a longer word, as most first words of a title
// are, is told at one compare.
constexpr std::size_t MinorWordLimit = 4;
static_assert(std::all_of(MinorWords.begin(), MinorWords.end(),
                          [](std::string_view w) { return w.size() <= MinorWordLimit; }));

// A word of at most four bytes as one number, its length on top: two words
// are the same exactly when their numbers are (no call to compare bytes).
constexpr std::uint64_t PackedWord(std::string_view word) {
  std::uint64_t packed = word.size();
  for (const char c : word) packed = packed << 8 | static_cast<unsigned char>(c);
  return packed;
}

constexpr std::array<std::uint64_t, MinorWords.size()> PackedMinorWords = [] {
  std::array<std::uint64_t, MinorWords.size()> packed{};
  for (std::size_t i = 0; i < MinorWords.size(); ++i) packed[i] = PackedWord(MinorWords[i]);
  return packed;
}();

bool IsMinorWord(std::string_view word) {
  if (word.size() > MinorWordLimit) return false;
  const std::uint64_t packed = PackedWord(word);
  return std::find(PackedMinorWords.begin(), PackedMinorWords.end(), packed) != PackedMinorWords.end();
}

// The ASCII form of a word of a title as it is read, keeping only its first
// StemPartLimit bytes: no minor word is longer.
class StemWord {
 public:
  void Add(std::string_view piece) {
    for (const char c : piece) {
      if (size_ < StemPartLimit) kept_[size_] = c;
      ++size_;
      letter_ = letter_ || (c >= 'a' && c <= 'z');
    }
  }
  void Clear() { size_ = 0, letter_ = false; }
  std::string_view Kept() const { return {kept_, std::min(size_, StemPartLimit)}; }
  // A word that names what the title is about.
  bool Significant() const { return letter_ && size_ > 1 && (size_ > StemPartLimit || !IsMinorWord(Kept())); }

 private:
  char kept_[StemPartLimit] = {};
  std::size_t size_ = 0;
  bool letter_ = false;
};

// The first word of the 8-bit title whose ASCII form holds a letter, is
// longer than one character and is no minor word ("X-ray" gives "ray");
// words end at anything that AppendAsciiStem drops.
std::string_view TitleWord(std::string_view title, StemWord& word) {
  for (const char c : title) {
    const std::string_view piece = AsciiFold(c);
    if (!piece.empty()) {
      word.Add(piece);
      continue;
    }
    if (word.Significant()) break;
    word.Clear();
  }
  return word.Significant() ? word.Kept() : std::string_view();
}

// Appends the ASCII family of an 8-bit name: its family part, else the first
// word of a name that has no sound form.
void AppendFamilyStem(std::string& out, std::string_view name) {
  NameParts parts;
  ParseName(name, parts);
  const std::string_view family = parts.literal.empty() ? parts.family : parts.literal.substr(0, parts.literal.find(' '));
  const std::size_t start = out.size();
  AppendAsciiStem(out, family);
  if (out.size() - start > StemPartLimit) out.resize(start + StemPartLimit);
}

// The first run of exactly four digits ("" for none).
std::string_view FourDigitYear(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t end = i;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end - i == 4) return text.substr(i, 4);
    i = std::max(end, i + 1);
  }
  return {};
}

// The stem from the 8-bit texts, into stem: the family of the first author
// (else of the first editor), the year, the first significant word of the
// title; with no name, the title word comes first.
void KeyStem(const EntrySource& s, bool hasAuthors, std::string& stem) {
  stem.clear();
  if (hasAuthors) AppendFamilyStem(stem, FirstItem(s.authors));
  if (stem.empty() && s.slot12Editors) {
    const std::string_view editor = FirstItem(s.editors);
    if (!editor.empty()) AppendFamilyStem(stem, editor);
  }
  std::string_view title = Trim(s.title);
  if (title.empty() && s.kind == EntryKind::Book) title = s.container;
  StemWord stemWord;
  const std::string_view word = TitleWord(title, stemWord);
  const std::string_view year = FourDigitYear(s.year);
  if (!stem.empty()) {
    stem += year;
    stem += word;
  } else {
    stem += word.empty() ? "anon" : word;
    stem += year;
  }
}

// "a" to "z", then "aa", "ab", ...: the n-th (from 0) clash letters.
std::string ClashLetters(unsigned long n) {
  std::string letters;
  for (++n; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), static_cast<char>('a' + (n - 1) % 26));
  return letters;
}

bool IsSuffixWord(std::string_view word) {
  if (word.ends_with('.')) word.remove_suffix(1);
  static constexpr std::array<std::string_view, 8> suffixes = {"jr", "sr", "ii", "iii", "iv", "2nd", "3rd", "4th"};
  char lower[3];
  if (word.size() > sizeof lower) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    lower[i] = (word[i] >= 'A' && word[i] <= 'Z') ? static_cast<char>(word[i] - 'A' + 'a') : word[i];
  return std::find(suffixes.begin(), suffixes.end(), std::string_view(lower, word.size())) != suffixes.end();
}

// A name part made of suffix words only ("Jr.", "Jr. III").
bool IsSuffix(std::string_view part) {
  bool any = false;
  while (!part.empty()) {
    const std::size_t end = std::min(part.find(' '), part.size());
    if (end > 0) {
      if (!IsSuffixWord(part.substr(0, end))) return false;
      any = true;
    }
    part.remove_prefix(std::min(end + 1, part.size()));
  }
  return any;
}

// Splits off the text's first comma part, trimmed; false when there is no
// part left (text then has no comma).
bool NextCommaPart(std::string_view& text, std::string_view& part) {
  const std::size_t comma = text.find(',');
  part = Trim(text.substr(0, comma));
  if (comma == std::string_view::npos) return false;
  text.remove_prefix(comma + 1);
  return true;
}

}  // namespace

Entry MakeEntry(const Reference& ref) {
  Entry e;
  MakeEntry(ref, e);
  return e;
}

namespace {

// The source from the kind, the filter and slot k's text as text(k).
template <typename SlotText>
EntrySource Source(std::uint8_t kind, const KnownFilter& filter, SlotText text) {
  EntrySource s;
  switch (kind) {
    case KindArticle: s.kind = EntryKind::Article; break;
    case KindBook: s.kind = EntryKind::Book; break;
    default: s.kind = EntryKind::Other; break;
  }
  s.authors = text(Authors);
  if (filter.NoAuthor != nullptr && s.authors == filter.NoAuthor) s.authors = {};
  s.year = text(Year);
  s.title = text(Title);
  s.container = text(Journal);
  s.volume = text(Volume);
  s.issue = text(Issue);
  s.pages = text(Pages);
  s.abstract = text(Abstract);
  s.keywords = text(Keywords);
  s.addresses = text(Address);
  s.slot12Editors = filter.Slot12 == Slot12Holds::TheEditors;
  (s.slot12Editors ? s.editors : s.docType) = text(Editors);
  return s;
}

// The filter a record of that many slots comes from, as FilterOfRecord
// tells it of a copied one.
const KnownFilter& FilterOfSlotCount(int slotCount) {
  for (const KnownFilter* filter : BundledFilterList)
    if (slotCount == filter->SlotCount) return *filter;
  return OtherFilter;
}

}  // namespace

EntrySource SourceOf(const Reference& ref) {
  return Source(ref.kind, FilterOfRecord(ref), [&ref](int k) { return SlotText(ref, k); });
}

EntrySource SourceOf(const RecordView& record) {
  return Source(record.Kind(), FilterOfSlotCount(record.SlotCount()), [&record](int k) {
    const char* text = k <= record.SlotCount() ? record.Slot(k) : nullptr;
    return text != nullptr ? std::string_view(text) : std::string_view();
  });
}

void MakeEntry(const Reference& ref, Entry& e) {
  const EntrySource s = SourceOf(ref);
  e.kind = s.kind;
  List(s.authors, e.authors);
  Field(s.year, e.year);
  Field(s.title, e.title);
  Field(s.container, e.container);
  Field(s.volume, e.volume);
  Field(s.issue, e.issue);
  Field(s.pages, e.pages);
  Field(s.abstract, e.abstract);
  List(s.keywords, e.keywords);
  List(s.addresses, e.addresses);
  List(s.editors, e.editors);
  Field(s.docType, e.docType);
  KeyStem(s, !e.authors.empty(), e.keyStem);
}

// The list of authors has an item exactly when the slot has a byte that
// the conversion keeps.
void KeyStem(const EntrySource& s, std::string& stem) { KeyStem(s, HasOneLineText(s.authors), stem); }


char* FieldText::Room(std::size_t size) {
  if (size > size_) {
    size_ = std::max(size, 2 * size_);
    room_.reset(new char[size_]);  // not cleared: only what is written is read
  }
  return room_.get();
}

std::string_view FieldText::Field(std::string_view ansi) {
  char* const start = Room(3 * ansi.size());
  return {start, static_cast<std::size_t>(PutOneLineUtf8(start, ansi) - start)};
}

std::string_view FieldText::List(std::string_view ansi, std::string_view separator) {
  // Three bytes a byte, and a separator a line: no more lines than bytes and one.
  char* const start = Room(3 * ansi.size() + separator.size() * (ansi.size() + 1));
  // Most lists are plain lines (names, keywords): with a two-byte
  // separator, their CR LFs replaced a block at a time, no step per item.
  if (separator.size() == 2)
    if (char* const end = PutPlainList(start, ansi, separator[0], separator[1]); end != nullptr)
      return {start, static_cast<std::size_t>(end - start)};
  return {start, static_cast<std::size_t>(PutOneLineUtf8List(start, ansi, separator) - start)};
}

PageParts SplitPageParts(std::string_view pages) {
  const std::size_t dash = pages.find('-');
  if (dash == std::string_view::npos) return {pages, {}, {}};
  std::size_t after = dash;
  while (after < pages.size() && pages[after] == '-') ++after;
  const std::string_view first = Trim(pages.substr(0, dash));
  const std::string_view last = Trim(pages.substr(after));
  if (first.empty() || last.empty() || last.find('-') != std::string_view::npos) return {pages, {}, {}};
  if (AllDigits(first) && AllDigits(last) && last.size() < first.size()) {
    // Numbers of one length compare as texts do; the completed end and the
    // first page share their start.
    const std::string_view start = first.substr(0, first.size() - last.size());
    if (last >= first.substr(start.size())) return {first, start, last};
  }
  return {first, {}, last};
}

PageRange SplitPages(const std::string& pages) {
  const PageParts parts = SplitPageParts(pages);
  if (!parts.lastStart.empty())
    return {std::string(parts.first), std::string(parts.lastStart) + std::string(parts.last), true};
  return {std::string(parts.first), std::string(parts.last), false};
}

std::string ExpandedPages(const std::string& pages) {
  const PageRange range = SplitPages(pages);
  return range.expanded ? range.first + "-" + range.last : pages;
}

YearViews SplitYearViews(std::string_view text) {
  const std::string_view year = FourDigitYear(text);
  if (year.empty()) return {text, {}};
  // A note only when the rest says something: "1995." is the year alone.
  const auto at = static_cast<std::size_t>(year.data() - text.data());
  const bool more = std::any_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), IsWordChar) ||
                    std::any_of(text.begin() + static_cast<std::ptrdiff_t>(at + 4), text.end(), IsWordChar);
  return {year, more ? text : std::string_view()};
}

YearParts SplitYear(const std::string& text) {
  const YearViews views = SplitYearViews(text);
  return {std::string(views.year), std::string(views.note)};
}

PersonName ParseName(const std::string& name) {
  NameParts parts;
  ParseName(name, parts);
  PersonName n;
  n.family = parts.family;
  n.given = parts.given;
  n.suffix = parts.suffix;
  n.literal = parts.literal;
  return n;
}

void ParseName(std::string_view name, NameParts& n) {
  n.family = n.given = n.literal = {};
  n.suffix.clear();
  const std::size_t comma = name.find(',');
  if (comma == std::string_view::npos) {
    n.literal = Trim(name);
    return;
  }
  const std::string_view family = Trim(name.substr(0, comma));
  std::string_view rest = name.substr(comma + 1);
  std::string_view given;
  if (!NextCommaPart(rest, given)) {
    if (family.empty() || given.empty()) {
      n.literal = family.empty() ? given : family;
    } else {
      n.family = family;
      n.given = given;
    }
    return;
  }
  // Three parts or more: the given part and suffixes, in either order.
  const std::string_view afterTwo = rest;
  std::string_view part, third, last;
  bool allSuffixes = true;
  std::size_t more = 0;
  for (bool again = true; again; ++more) {
    again = NextCommaPart(rest, part);
    if (more == 0) third = part;
    allSuffixes = allSuffixes && IsSuffix(part);
    last = part;
  }
  const bool givenFirst = !IsSuffix(given) && allSuffixes;
  const bool givenLast = more == 1 && IsSuffix(given) && !IsSuffix(third);
  if (family.empty() || given.empty() || last.empty() || !(givenFirst || givenLast)) {
    n.literal = Trim(name);
    return;
  }
  n.family = family;
  n.given = givenFirst ? given : third;
  if (givenLast) {
    n.suffix = given;
    return;
  }
  rest = afterTwo;
  for (bool again = true; again;) {
    again = NextCommaPart(rest, part);
    if (!n.suffix.empty()) n.suffix += ' ';
    n.suffix += part;
  }
}

namespace {

constexpr std::uint64_t KeyFilterBits = std::uint64_t{1} << 24;
constexpr int KeyFilterProbes = 6;
constexpr std::size_t StemMarkCount = std::size_t{1} << 17;  // 512 KiB of marks

// The filter's bits are a table of this size.
constexpr std::size_t TableSize = std::size_t{1} << 21;
static_assert(KeyFilterBits / 8 == TableSize);

// A table read at random: on Linux mapped zeroed from the system at an
// address aligned to its size, so that where the system allows huge pages
// its lookups take one TLB entry instead of one a 4 KiB page (at 1 GB of
// input the key filter's probes waited on the TLB as much as on the
// cache); elsewhere calloc's.
void* ZeroedTable() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  // Twice the size, so that an aligned table lies inside; the rest is given back.
  void* const map = mmap(nullptr, 2 * TableSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) throw std::bad_alloc();
  char* const start = static_cast<char*>(map);
  const std::size_t before = (TableSize - reinterpret_cast<std::uintptr_t>(start) % TableSize) % TableSize;
  char* const table = start + before;
  if (before > 0) munmap(start, before);
  munmap(table + TableSize, TableSize - before);
  madvise(table, TableSize, MADV_HUGEPAGE);  // advice only: refused, the pages stay small
  return table;
#else
  void* const table = std::calloc(TableSize, 1);
  if (table == nullptr) throw std::bad_alloc();
  return table;
#endif
}

// Two independent hashes of a key (FNV-1a, then a splitmix64 of it) for
// double hashing; the step is odd so that the probes differ.
std::pair<std::uint64_t, std::uint64_t> KeyHashes(std::string_view key) {
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : key) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  std::uint64_t z = h + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return {h, (z ^ (z >> 31)) | 1};
}

}  // namespace

void CitationKeys::FreeTable(void* table) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  munmap(table, TableSize);
#else
  std::free(table);
#endif
}

CitationKeys::Hashes CitationKeys::HashesOf(std::string_view key) {
  const auto [first, step] = KeyHashes(key);
  return {first, step};
}

bool CitationKeys::Given(const Hashes key) const {
  if (!bits_) return false;
  // Every bit is read, with no branch between: the words lie anywhere in
  // the filter, and so their waits for memory overlap instead of following
  // one another (and Take then finds them at hand).
  std::uint64_t all = 1;
  for (int i = 0; i < KeyFilterProbes; ++i) {
    const std::uint64_t bit = (key.first + static_cast<std::uint64_t>(i) * key.step) & (KeyFilterBits - 1);
    all &= bits_.get()[bit >> 6] >> (bit & 63);
  }
  return (all & 1) != 0;
}

void CitationKeys::Take(const Hashes key) {
  if (!bits_) bits_.reset(static_cast<std::uint64_t*>(ZeroedTable()));
  for (int i = 0; i < KeyFilterProbes; ++i) {
    const std::uint64_t bit = (key.first + static_cast<std::uint64_t>(i) * key.step) & (KeyFilterBits - 1);
    bits_.get()[bit >> 6] |= std::uint64_t{1} << (bit & 63);
  }
}

void CitationKeys::Prefetch(std::string_view stem) {
  prefetched_ = stem;
  prefetchedHashes_ = HashesOf(stem);
  const Hashes h = prefetchedHashes_;
  if (marks_) __builtin_prefetch(marks_.get() + ((h.step >> 1) & (StemMarkCount - 1)));
  PrefetchBits(h);
}

void CitationKeys::PrefetchClash() {
  // A stem marked as clashed is first tried at the key after its known ones.
  if (!marks_) return;
  const Hashes h = prefetchedHashes_;
  const StemMark mark = marks_.get()[(h.step >> 1) & (StemMarkCount - 1)];
  if (mark.taken == 0 || mark.check != static_cast<std::uint32_t>(h.step >> 40)) return;
  likely_ = prefetched_;
  likely_ += ClashLetters(mark.taken - 1);
  likelyHashes_ = HashesOf(likely_);
  PrefetchBits(likelyHashes_);
}

void CitationKeys::PrefetchBits(const Hashes key) const {
  if (!bits_) return;
  for (int i = 0; i < KeyFilterProbes; ++i)
    __builtin_prefetch(bits_.get() + (((key.first + static_cast<std::uint64_t>(i) * key.step) & (KeyFilterBits - 1)) >> 6));
}

// The keys of a stem are tried in order: the stem, then "a", "b", ... A mark
// remembers, for a recently seen stem, how many of its keys are known to be
// taken; since the filter only ever gains bits, those keys stay taken, and the
// next try can start after them with the same result. Without it a stem seen k
// times costs k tries on its k-th use. The marks are a fixed direct-mapped table
// (a stem's mark may be overwritten by another's: the tries then start again from
// the stem itself), so memory stays flat.
const std::string& CitationKeys::Next(std::string_view stem) {
  if (!marks_) {
    // calloc: its pages are taken only as they are touched.
    marks_.reset(static_cast<StemMark*>(std::calloc(StemMarkCount, sizeof(StemMark))));
    if (!marks_) throw std::bad_alloc();
  }
  key_ = stem;
  Hashes hashes = stem == prefetched_ ? prefetchedHashes_ : HashesOf(stem);
  const std::uint64_t hash = hashes.step;
  StemMark& mark = marks_.get()[(hash >> 1) & (StemMarkCount - 1)];  // bit 0 is always set
  const auto check = static_cast<std::uint32_t>(hash >> 40);
  const unsigned long known = mark.check == check ? mark.taken : 0;
  unsigned long taken = 1;  // the stem, and then each letter key tried
  if (known > 0 || Given(hashes)) {
    unsigned long n = known > 0 ? known - 1 : 0;
    for (;; ++n) {
      key_ = stem;
      key_ += ClashLetters(n);
      hashes = key_ == likely_ ? likelyHashes_ : HashesOf(key_);
      if (!Given(hashes)) break;
    }
    taken = n + 2;
  }
  Take(hashes);
  // Only stems that have clashed are marked: the many seen once would evict them.
  if (taken > 1) mark = {check, static_cast<std::uint32_t>(std::min<unsigned long>(taken, 255))};
  return key_;
}
