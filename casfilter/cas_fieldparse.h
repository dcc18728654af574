// The field-line parser: how a line names its field, what the lines of each
// field do to the record being built, and what each document type means.
#pragma once
#include <cstdint>
#include <cstring>

#include "cas_state.h"
#include "cas_texthelp.h"

// Sets FieldTag from a line as the scanner reads it: a line that begins
// with a non-blank names its field by its first two characters (one
// character alone names none), an empty line names none, and a line that
// begins with a space keeps the field of the line before.
// Inline: the scanner asks it of every line. The two characters are
// stored at once: the parser reads them at once right after, and a read
// that two stores would have to supply waits until both are written.
inline void TakeFieldTag(TextSpan line) {
  if (line.Length == 0 || line.Chars[0] != ' ') {
    const char tag[2] = {line.Length > 0 ? line.Chars[0] : '\0', line.Length > 1 ? line.Chars[1] : '\0'};
    std::memcpy(FieldTag, tag, sizeof tag);
  }
}
inline void TakeFieldTag() { TakeFieldTag(SpanOf(CurrentLine)); }

// Applies a line to the record being built, by the tag in FieldTag; a tag
// without a rule leaves the record as it is. The handlers take their texts
// in place in the line, which parsing leaves as it was. The scanner, which
// has looked at the line already, says whether it holds a NUL.
void ParseFieldLine(TextSpan line, bool lineHoldsNul);
// The line in CurrentLine.
void ParseFieldLine();

// The lines of a title and of an abstract are joined by spaces, and their
// texts can be copied to the slot's end as they are read, 256 bytes at
// most written (ReadLineCopyingInline). The slot that a line beginning with
// these two characters joins, where any line fits with that much room; else 0.
inline int JoinedSlotAhead(char first, char second) {
  // The tag and the slot by selections, not branches: the lines of a record
  // change between continuing a field and naming one too often to predict.
  const auto bits = [](const char* two) {
    std::uint16_t value;
    std::memcpy(&value, two, sizeof value);
    return value;
  };
  const char own[2] = {first, second};
  const std::uint16_t ownTag = bits(own);
  const std::uint16_t fieldTag = bits(FieldTag);
  const std::uint16_t tag = first == ' ' ? fieldTag : ownTag;
  const int slot = (tag == bits("AB")) * Abstract + (tag == bits("TI")) * Title;
  // The slot's text is never longer than its count.
  constexpr std::size_t Written = 256;
  return slot != 0 && SlotCount[slot - 1] + Written <= SlotLimit[slot - 1] ? slot : 0;
}
// Where the slot's next text goes.
inline char* JoinedTextEnd(int slot) { return RefRecord.Slot(slot) + SlotLength(slot); }
// The line whose characters past its tag columns (n of them, no NUL among
// them) were copied to JoinedTextEnd(slot), taken as ParseFieldLine
// takes it: trimmed, counted, and followed by a space. The count cannot
// pass its limit here (JoinedSlotAhead), so it is added to as it is.
inline void EndJoinedLine(int slot, std::size_t n) {
  char* const text = JoinedTextEnd(slot);
  if (n > 0 && IsWhitespace(text[0])) {  // rare: the text starts after column 6
    const TextSpan kept = TrimmedWhitespace({text, n});
    std::memmove(text, kept.Chars, kept.Length);
    n = kept.Length;
  }
  while (n > 0 && IsWhitespace(text[n - 1])) --n;
  SlotCount[slot - 1] = static_cast<std::uint16_t>(SlotCount[slot - 1] + n + 1);
  text[n] = ' ';
  text[n + 1] = '\0';
  SlotEnd[slot - 1] += n + 1;
}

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
