// The reading of a filter's slots into an Entry, and the parts of pages,
// years, names and keys that every format shares.
#include "bibentry.h"

#include <new>
#include <utility>

#include <algorithm>
#include <array>

#include "known_filters.h"
#include "text.h"

namespace {

constexpr std::size_t StemPartLimit = 24;

std::string Field(const Reference& ref, int slot) {
  const auto& text = ref.Slot(slot);
  return text ? OneLine(Utf8FromAnsi(*text)) : std::string();
}

std::vector<std::string> List(const Reference& ref, int slot) {
  std::vector<std::string> items;
  if (const auto& text = ref.Slot(slot)) {
    for (const std::string& item : SplitItems(*text)) {
      std::string line = OneLine(Utf8FromAnsi(item));
      if (!line.empty()) items.push_back(std::move(line));
    }
  }
  return items;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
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

// Words that do not name what a title is about, as AsciiStem gives them.
bool IsMinorWord(const std::string& word) {
  static constexpr std::array<std::string_view, 38> minor = {
      "a",   "an",  "the", "of",  "on",  "in",  "at",  "to",   "for", "from", "by",  "with", "and",
      "or",  "as",  "into", "via", "der", "die", "das", "den", "des", "ein",  "eine", "und", "von",
      "zur", "zum", "uber", "le",  "la",  "les", "un",  "une", "et",  "du",   "de",  "el"};
  return std::find(minor.begin(), minor.end(), word) != minor.end();
}

// The first word of the 8-bit title whose ASCII form holds a letter, is
// longer than one character and is no minor word ("X-ray" gives "ray");
// words end at anything that AsciiStem drops.
std::string TitleWord(std::string_view title) {
  std::string word;
  auto done = [&word] {
    const bool letter = std::any_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    return letter && word.size() > 1 && !IsMinorWord(word);
  };
  for (const char c : title) {
    const std::string piece = AsciiStem(std::string_view(&c, 1));
    if (!piece.empty()) {
      word += piece;
      continue;
    }
    if (done()) break;
    word.clear();
  }
  if (!done()) return "";
  if (word.size() > StemPartLimit) word.resize(StemPartLimit);
  return word;
}

// The ASCII family of an 8-bit name: its family part, else the first word of
// a name that has no sound form.
std::string FamilyStem(const std::string& name) {
  const PersonName parts = ParseName(name);
  const std::string family = parts.literal.empty() ? parts.family : parts.literal.substr(0, parts.literal.find(' '));
  std::string stem = AsciiStem(family);
  if (stem.size() > StemPartLimit) stem.resize(StemPartLimit);
  return stem;
}

// The stem from the 8-bit texts: the family of the first author (else of the
// first editor), the year, the first significant word of the title; with no
// name, the title word comes first.
std::string KeyStem(const Reference& ref, EntryKind kind, bool hasAuthors, bool hasEditors) {
  std::string family;
  if (hasAuthors) family = FamilyStem(SplitItems(*ref.Slot(Authors)).front());
  if (family.empty() && hasEditors && ref.Slot(Editors)) {
    const std::vector<std::string> editors = SplitItems(*ref.Slot(Editors));
    if (!editors.empty()) family = FamilyStem(editors.front());
  }
  std::string title = ref.Slot(Title) ? std::string(Trim(*ref.Slot(Title))) : std::string();
  if (title.empty() && kind == EntryKind::Book && ref.Slot(Journal)) title = *ref.Slot(Journal);
  const std::string word = TitleWord(title);
  std::string year = ref.Slot(Year) ? SplitYear(*ref.Slot(Year)).year : std::string();
  if (!AllDigits(year) || year.size() != 4) year.clear();
  if (!family.empty()) return family + year + word;
  if (!word.empty()) return word + year;
  return "anon" + year;
}

// "a" to "z", then "aa", "ab", ...: the n-th (from 0) clash letters.
std::string ClashLetters(unsigned long n) {
  std::string letters;
  for (++n; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), static_cast<char>('a' + (n - 1) % 26));
  return letters;
}

bool IsSuffixWord(std::string_view word) {
  if (word.ends_with('.')) word.remove_suffix(1);
  std::string lower;
  for (const char c : word) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  static constexpr std::array<std::string_view, 8> suffixes = {"jr", "sr", "ii", "iii", "iv", "2nd", "3rd", "4th"};
  return std::find(suffixes.begin(), suffixes.end(), lower) != suffixes.end();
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

std::vector<std::string> CommaParts(const std::string& name) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = name.find(',', start);
    parts.emplace_back(Trim(std::string_view(name).substr(start, comma - start)));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

}  // namespace

Entry MakeEntry(const Reference& ref) {
  const KnownFilter& filter = FilterOfRecord(ref);
  const bool editors = filter.Slot12 == Slot12Holds::TheEditors;
  Entry e;
  switch (ref.kind) {
    case KindArticle: e.kind = EntryKind::Article; break;
    case KindBook: e.kind = EntryKind::Book; break;
    default: e.kind = EntryKind::Other; break;
  }
  const bool noAuthor = filter.NoAuthor != nullptr && ref.Slot(Authors) && *ref.Slot(Authors) == filter.NoAuthor;
  if (!noAuthor) e.authors = List(ref, Authors);
  e.year = Field(ref, Year);
  e.title = Field(ref, Title);
  e.container = Field(ref, Journal);
  e.volume = Field(ref, Volume);
  e.issue = Field(ref, Issue);
  e.pages = Field(ref, Pages);
  e.abstract = Field(ref, Abstract);
  e.keywords = List(ref, Keywords);
  e.addresses = List(ref, Address);
  if (editors) {
    e.editors = List(ref, Editors);
  } else {
    e.docType = Field(ref, DocumentType);
  }
  e.keyStem = KeyStem(ref, e.kind, !e.authors.empty(), editors);
  return e;
}

PageRange SplitPages(const std::string& pages) {
  const std::size_t dash = pages.find('-');
  if (dash == std::string::npos) return {pages, "", false};
  std::size_t after = dash;
  while (after < pages.size() && pages[after] == '-') ++after;
  const std::string_view first = Trim(std::string_view(pages).substr(0, dash));
  const std::string_view last = Trim(std::string_view(pages).substr(after));
  if (first.empty() || last.empty() || last.find('-') != std::string_view::npos) return {pages, "", false};
  if (AllDigits(first) && AllDigits(last) && last.size() < first.size()) {
    // Numbers of one length compare as texts do.
    std::string end = std::string(first.substr(0, first.size() - last.size())) + std::string(last);
    if (end >= first) return {std::string(first), std::move(end), true};
  }
  return {std::string(first), std::string(last), false};
}

std::string ExpandedPages(const std::string& pages) {
  const PageRange range = SplitPages(pages);
  return range.expanded ? range.first + "-" + range.last : pages;
}

YearParts SplitYear(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t end = i;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end - i == 4) {
      // A note only when the rest says something: "1995." is the year alone.
      const std::string rest = text.substr(0, i) + text.substr(end);
      const bool more = std::any_of(rest.begin(), rest.end(), IsWordChar);
      return {text.substr(i, 4), more ? text : ""};
    }
    i = std::max(end, i + 1);
  }
  return {text, ""};
}

PersonName ParseName(const std::string& name) {
  const std::vector<std::string> parts = CommaParts(name);
  PersonName n;
  const std::string whole(Trim(name));
  if (parts.size() == 1) {
    n.literal = whole;
    return n;
  }
  if (parts.size() == 2) {
    if (parts[0].empty() || parts[1].empty()) {
      n.literal = parts[0].empty() ? parts[1] : parts[0];
    } else {
      n.family = parts[0];
      n.given = parts[1];
    }
    return n;
  }
  // Three parts or more: the given part and suffixes, in either order.
  const bool givenFirst = !IsSuffix(parts[1]) &&
                          std::all_of(parts.begin() + 2, parts.end(), [](const std::string& p) { return IsSuffix(p); });
  const bool givenLast = parts.size() == 3 && IsSuffix(parts[1]) && !IsSuffix(parts[2]);
  if (parts[0].empty() || parts[1].empty() || parts.back().empty() || !(givenFirst || givenLast)) {
    n.literal = whole;
    return n;
  }
  n.family = parts[0];
  n.given = givenFirst ? parts[1] : parts[2];
  for (std::size_t i = givenFirst ? 2 : 1; i < (givenFirst ? parts.size() : 2); ++i)
    n.suffix += (n.suffix.empty() ? "" : " ") + parts[i];
  return n;
}

namespace {

constexpr std::uint64_t KeyFilterBits = std::uint64_t{1} << 24;
constexpr int KeyFilterProbes = 6;

// Two independent hashes of a key (FNV-1a, then a splitmix64 of it) for
// double hashing; the step is odd so that the probes differ.
std::pair<std::uint64_t, std::uint64_t> KeyHashes(const std::string& key) {
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : key) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  std::uint64_t z = h + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return {h, (z ^ (z >> 31)) | 1};
}

}  // namespace

bool CitationKeys::Given(const std::string& key) const {
  if (!bits_) return false;
  const auto [first, step] = KeyHashes(key);
  for (int i = 0; i < KeyFilterProbes; ++i) {
    const std::uint64_t bit = (first + static_cast<std::uint64_t>(i) * step) & (KeyFilterBits - 1);
    if ((bits_.get()[bit >> 6] >> (bit & 63) & 1) == 0) return false;
  }
  return true;
}

void CitationKeys::Take(const std::string& key) {
  if (!bits_) {
    // calloc: a block this size comes zeroed from the system, untouched.
    bits_.reset(static_cast<std::uint64_t*>(std::calloc(KeyFilterBits / 64, sizeof(std::uint64_t))));
    if (!bits_) throw std::bad_alloc();
  }
  const auto [first, step] = KeyHashes(key);
  for (int i = 0; i < KeyFilterProbes; ++i) {
    const std::uint64_t bit = (first + static_cast<std::uint64_t>(i) * step) & (KeyFilterBits - 1);
    bits_.get()[bit >> 6] |= std::uint64_t{1} << (bit & 63);
  }
}

std::string CitationKeys::Next(const Entry& e) {
  std::string key = e.keyStem;
  for (unsigned long n = 0; Given(key); ++n) key = e.keyStem + ClashLetters(n);
  Take(key);
  return key;
}
