// The field-line parser: how a line names its field, what the lines of each
// field do to the record being built, and what each document type means.
#pragma once
#include <cstdint>

#include "cas_state.h"

// Sets FieldTag from the line in CurrentLine, as the scanner reads it: a line
// that begins with a non-blank names its field by its first two characters
// (one character alone names none), an empty line names none, and a line
// that begins with a space keeps the field of the line before.
// Inline: the scanner asks it of every line.
inline void TakeFieldTag() {
  if (CurrentLine.Length == 0) {
    FieldTag[0] = FieldTag[1] = '\0';
  } else if (CurrentLine.Chars[0] != ' ') {
    FieldTag[0] = CurrentLine.Chars[0];
    FieldTag[1] = CurrentLine.Length > 1 ? CurrentLine.Chars[1] : '\0';
  }
}

// Applies the line in CurrentLine to the record being built, by the tag in
// FieldTag; a tag without a rule leaves the record as it is. The scanner,
// which has looked at the line already, says whether it holds a NUL.
void ParseFieldLine();
void ParseFieldLine(bool lineHoldsNul);

// A document type, by the first letter of the DT line's text.
struct DocType {
  char Letter;
  std::uint8_t Kind;
  const char* Keyword;    // added to the keywords with the option
  int KeywordRoom;        // the room the keyword needs in the keyword list
  int KeywordCount;       // what it adds to the list's count
  void (*SplitSource)();  // cuts SourceText into its slots once the record is read
};

// The type a letter names; null for a letter that names none.
const DocType* DocTypeOf(char letter);
