#include "fieldparse.h"

#include <cstring>

#include "casoptions.h"
#include "casstate.h"
#include "texthelp.h"

namespace {

constexpr std::uint16_t LimitOf(int slot) { return SlotLimit[slot - 1]; }

// The line's text: the tag columns dropped, then trimmed.
void TakeText(const CharSet& set = WhitespaceSet) {
  DropTagColumns(CurrentLine);
  TrimSet(set, CurrentLine);
}

bool HasChar(const ShortText& text, char c) { return std::memchr(text.Chars, c, text.Length) != nullptr; }

// One more line of a text joined by spaces (Title, Abstract).
void JoinLine(int slot) {
  TakeText();
  if (AddToCount(slot, CurrentLine.Length + 1u) <= LimitOf(slot)) {
    AppendToSlot(slot, CurrentLine);
    AppendToSlot(slot, " ");
  } else {
    Truncated = true;
  }
}

// An item of a CR LF list, when the count admits it.
void AppendItem(int slot, const ShortText& item, bool lineEnd) {
  if (AddToCount(slot, item.Length + 2u) <= LimitOf(slot)) {
    AppendToSlot(slot, item);
    if (lineEnd) AppendToSlot(slot, "\r\n");
  } else {
    Truncated = true;
  }
}

// True when the author text ends in a name that no semicolon has closed: the
// previous AU line broke off inside it.
bool AuthorNameOpen() {
  const std::size_t length = SlotLength(Authors);
  return length > 0 && RefRecord.Slot(Authors)[length - 1] != '\n';
}

// An author name; one that continues the open name of the line before is
// joined to it with a space, which counts toward the limit.
void AppendName(const ShortText& name, bool lineEnd, bool continuesName) {
  const bool space = continuesName && name.Length > 0;
  if (AddToCount(Authors, name.Length + 2u + (space ? 1u : 0u)) <= LimitOf(Authors)) {
    if (space) AppendToSlot(Authors, " ");
    AppendToSlot(Authors, name);
    if (lineEnd) AppendToSlot(Authors, "\r\n");
  } else {
    Truncated = true;
  }
}

// Names separated by semicolons; the text after the last one ends the line
// without a separator, and the next AU line's first name continues it.
void ParseAuthors() {
  static const ShortText semicolon = MakeShortText(";");
  DropTagColumns(CurrentLine);
  bool continuesName = AuthorNameOpen();
  ShortText name;
  while (HasChar(CurrentLine, ';')) {
    SplitAtFirstOf(semicolon, CurrentLine, name, CurrentLine);
    TrimSet(WhitespaceSet, name);
    AppendName(name, true, continuesName);
    continuesName = false;
  }
  TrimSet(WhitespaceSet, CurrentLine);
  AppendName(CurrentLine, false, continuesName);
}

// A CS line goes in front of the address text.
void ParseCorporateSource() {
  TakeText();
  if (SlotCount[Address - 1] != 0) {
    if (AddToCount(Address, CurrentLine.Length + 2u) <= LimitOf(Address))
      PrependLineToSlot(Address, CurrentLine);
    else
      Truncated = true;
  } else if (AddToCount(Address, CurrentLine.Length) <= LimitOf(Address)) {
    AppendToSlot(Address, CurrentLine);
  } else {
    Truncated = true;
  }
}

// An LO line goes at the end of the address text.
void ParseLocation() {
  TakeText();
  if (SlotCount[Address - 1] != 0 && AddToCount(Address, 2) <= LimitOf(Address)) AppendToSlot(Address, "\r\n");
  if (AddToCount(Address, CurrentLine.Length) <= LimitOf(Address))
    AppendToSlot(Address, CurrentLine);
  else
    Truncated = true;
}

void ParseYear() {
  TakeText();
  if (CurrentLine.Length > LimitOf(Year)) {
    Truncated = true;
    CurrentLine.Length = static_cast<std::uint8_t>(LimitOf(Year));
  }
  SetSlotText(Year, CurrentLine);
}

void ParseSource() {
  TakeText();
  const std::size_t room = sizeof SourceText.Chars - SourceText.Length;
  const std::size_t n = CurrentLine.Length < room ? CurrentLine.Length : room;
  std::memcpy(SourceText.Chars + SourceText.Length, CurrentLine.Chars, n);
  SourceText.Length = static_cast<std::uint8_t>(SourceText.Length + n);
  if (SourceText.Length < sizeof SourceText.Chars) SourceText.Chars[SourceText.Length++] = ' ';
}

struct DocType {
  char Letter;
  std::uint8_t Kind;
  const char* Keyword;
};

constexpr DocType DocTypes[] = {
    {'J', KindArticle, "Journal"},    {'T', KindOther, "Technical Report"},
    {'C', KindOther, "Conference Proceedings"}, {'P', KindOther, "Patent"},
    {'D', KindOther, "Dissertation"}, {'B', KindBook, "Book"},
};

// The document-type keyword: tested before it is counted; "Book" is tested
// with 15 but counted 6.
void AddDocTypeKeyword(const DocType& type) {
  const int count = SlotCount[Keywords - 1];
  const auto n = static_cast<int>(std::strlen(type.Keyword) + 2);
  if (type.Letter == 'B') {
    if (count + 15 < LimitOf(Keywords)) {
      if (count != 0) AppendToSlot(Keywords, "\r\n");
      AppendToSlot(Keywords, type.Keyword);
      AddToCount(Keywords, 6);
    }
  } else if (count == 0) {
    AddToCount(Keywords, n);
    AppendToSlot(Keywords, type.Keyword);
  } else if (count + n < LimitOf(Keywords)) {
    AddToCount(Keywords, n);
    AppendToSlot(Keywords, "\r\n");
    AppendToSlot(Keywords, type.Keyword);
  }
}

void ParseDocType() {
  DropTagColumns(CurrentLine);
  DocTypeLetter = CurrentLine.Length > 0 ? CurrentLine.Chars[0] : '\0';
  for (const DocType& type : DocTypes) {
    if (type.Letter != DocTypeLetter) continue;
    RefRecord.RefKind = type.Kind;
    if (CasOptions & OptDocTypeKeyword) AddDocTypeKeyword(type);
    return;
  }
}

// Words separated by blanks, semicolons and (in a line that has one of
// those) commas, one keyword each.
void ParseKeywords() {
  TakeText(KeywordSeparatorSet);
  if (SlotCount[Keywords - 1] != 0 && AddToCount(Keywords, 2) <= LimitOf(Keywords)) AppendToSlot(Keywords, "\r\n");
  ShortText word;
  while (HasChar(CurrentLine, ';') || HasChar(CurrentLine, ' ')) {
    SplitAtSetMember(KeywordSeparatorSet, CurrentLine, word, CurrentLine);
    TrimSet(KeywordSeparatorSet, word);
    TrimSet(KeywordSeparatorSet, CurrentLine);
    AppendItem(Keywords, word, true);
  }
  AppendItem(Keywords, CurrentLine, false);
}

// One keyword of the language or accession number: counted first, then
// tested with the text counted again; never marks the record truncated.
void AddCountedKeyword() {
  TakeText();
  const std::size_t len = CurrentLine.Length;
  const std::uint16_t count = AddToCount(Keywords, len + 2);
  if (count == len + 2) {
    AppendToSlot(Keywords, CurrentLine);
  } else if (len + count + 2 < LimitOf(Keywords)) {
    AppendToSlot(Keywords, "\r\n");
    AppendToSlot(Keywords, CurrentLine);
  }
}

void ParseLanguage() {
  if (CasOptions & OptLanguageKeyword) AddCountedKeyword();
}

void ParseAccession() {
  if (!(CasOptions & OptSourceKeyword) || AccessionTaken) return;
  AddCountedKeyword();
  AccessionTaken = true;
}

}  // namespace

void ParseFieldLine() {
  const char second = FieldTag[1];
  switch (FieldTag[0]) {
    case 'A':
      if (second == 'B') JoinLine(Abstract);
      if (second == 'N') ParseAccession();
      if (second == 'U') ParseAuthors();
      break;
    case 'C':
      if (second == 'S') ParseCorporateSource();
      break;
    case 'D':
      if (second == 'T') ParseDocType();
      break;
    case 'K':
      if (second == 'W') ParseKeywords();
      break;
    case 'L':
      if (second == 'A') ParseLanguage();
      if (second == 'O') ParseLocation();
      break;
    case 'P':
      if (second == 'Y') ParseYear();
      break;
    case 'S':
      if (second == 'O') ParseSource();
      break;
    case 'T':
      if (second == 'I') JoinLine(Title);
      break;
    default:
      break;
  }
}
