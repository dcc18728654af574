// A delivered reference as the output formats see it: the slots of the
// filter's record read by what each filter puts into them, in UTF-8.
//
// A record of 13 slots comes from the Chemical Abstracts filter: its slot 12
// holds editors, and an Authors text of "Unknown!" means it found no author.
// A record of 12 slots comes from the BIDS (ISI) filter: its slot 12 holds the
// document type.
#pragma once
#include <string>
#include <vector>

#include "reference.h"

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
  std::string keyStem;  // ASCII: first author's surname (or title word) and year
};

// True when the call delivered a reference (LoadMore or LoadLast).
inline bool Delivered(const Reference& ref) { return ref.status == 0 || ref.status == 1; }

Entry MakeEntry(const Reference& ref);

// A chapter or paper inside a book: a book record that names both its own
// title and the book it is part of.
inline bool IsPartOfBook(const Entry& e) {
  return e.kind == EntryKind::Book && !e.title.empty() && !e.container.empty();
}

// "3205-3211" is the range 3205 to 3211, "3205-11" the range 3205 to 11 (the
// text is kept as it is); a text that is no single range is all first page.
struct PageRange {
  std::string first;
  std::string last;  // empty when the pages are no range
};
PageRange SplitPages(const std::string& pages);

// The family and the given part of a name written "Family, Given"; a name
// without a comma is all family with no given part.
struct NameParts {
  std::string family;
  std::string given;
  bool hasComma = false;
};
NameParts SplitName(const std::string& name);

// A citation key unique in one output: the entry's stem and a running number.
std::string CitationKey(const Entry& e, long ordinal);
