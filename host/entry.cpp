/*
 * Turns a delivered reference into an Entry, with the number of slots deciding how slot 12 is
 * read, and splits or combines the entry's texts for output. MakeEntry fills the fields through
 * Field and List, which convert to UTF-8 on one line, and calls KeyStem last because the stem
 * depends on whether authors were found. KeyStem works on the raw slot texts instead.
 */
#include "entry.h"

#include "text.h"

namespace {

constexpr int CasSlotCount = 13;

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

// The stem from the 8-bit texts: first author's surname, else the title's
// first word, then the first four digits of the year.
std::string KeyStem(const Reference& ref, bool hasAuthors) {
  std::string stem;
  if (hasAuthors) {
    // The slot is read unchecked: hasAuthors is true only if List found an item in it.
    const std::vector<std::string> authors = SplitItems(*ref.Slot(1));
    const std::string& first = authors.front();
    // "Smith, J." is cut at the comma and "Smith J" at the space; with neither, the whole name is
    // taken.
    const char end = first.find(',') != std::string::npos ? ',' : ' ';
    stem = AsciiStem(first.substr(0, first.find(end)));
  }
  if (stem.empty() && ref.Slot(3)) {
    const std::string title(Trim(*ref.Slot(3)));
    stem = AsciiStem(title.substr(0, title.find(' ')));
  }
  // Cut before the year is added so that its digits survive: a stem has at most 28 characters.
  if (stem.size() > 24) stem.resize(24);
  if (stem.empty()) stem = "anon";
  if (const auto& year = ref.Slot(2)) {
    std::string digits;
    for (const char c : *year) {
      if (c >= '0' && c <= '9') {
        digits += c;
        if (digits.size() == 4) break;
      } else if (!digits.empty()) {
        // The four digits must be adjacent: "12 Mar 1998" drops the 12 and gives 1998, while "98"
        // adds nothing.
        digits.clear();
      }
    }
    if (digits.size() == 4) stem += digits;
  }
  return stem;
}

}  // namespace

Entry MakeEntry(const Reference& ref) {
  const bool cas = static_cast<int>(ref.slots.size()) >= CasSlotCount;
  Entry e;
  switch (ref.kind) {
    case 0: e.kind = EntryKind::Article; break;
    case 1: e.kind = EntryKind::Book; break;
    default: e.kind = EntryKind::Other; break;
  }
  const bool unknownAuthor = cas && ref.Slot(1) && *ref.Slot(1) == "Unknown!";
  // Leaving the authors empty also makes KeyStem fall back to the title.
  if (!unknownAuthor) e.authors = List(ref, 1);
  e.year = Field(ref, 2);
  e.title = Field(ref, 3);
  e.container = Field(ref, 4);
  e.volume = Field(ref, 5);
  e.issue = Field(ref, 6);
  e.pages = Field(ref, 7);
  e.abstract = Field(ref, 8);
  e.keywords = List(ref, 9);
  e.addresses = List(ref, 11);
  if (cas) {
    e.editors = List(ref, 12);
  } else {
    e.docType = Field(ref, 12);
  }
  e.keyStem = KeyStem(ref, !e.authors.empty());
  return e;
}

PageRange SplitPages(const std::string& pages) {
  const std::size_t dash = pages.find('-');
  if (dash == std::string::npos) return {pages, ""};
  // A run of hyphens counts as one: "12--15" gives 12 and 15.
  std::size_t after = dash;
  while (after < pages.size() && pages[after] == '-') ++after;
  const std::string_view first = Trim(std::string_view(pages).substr(0, dash));
  const std::string_view last = Trim(std::string_view(pages).substr(after));
  // "12-" and "A-1-A-9" are no single range and stay whole as the first page.
  if (first.empty() || last.empty() || last.find('-') != std::string_view::npos) return {pages, ""};
  return {std::string(first), std::string(last)};
}

NameParts SplitName(const std::string& name) {
  const std::size_t comma = name.find(',');
  if (comma == std::string::npos) return {name, "", false};
  return {std::string(Trim(std::string_view(name).substr(0, comma))),
          std::string(Trim(std::string_view(name).substr(comma + 1))), true};
}

std::string CitationKey(const Entry& e, long ordinal) { return e.keyStem + "-" + std::to_string(ordinal); }
