#include "cas_sourcesplit.h"

#include <cstring>

#include "cas_casemap.h"
#include "cas_state.h"
#include "cas_texthelp.h"

namespace {

ShortText PiecePart;
ShortText RestPart;

void SetTrimmed(int slot, ShortText text) {
  TrimSet(WhitespaceSet, text);
  SetSlotText(slot, text);
}

// Where "EDITED BY:" starts in the source, without regard to case, or -1.
int EditorsMark() {
  ShortText upper = SourceText;
  UpcaseText(upper);
  constexpr const char* mark = "EDITED BY:";
  const std::size_t n = std::strlen(mark);
  for (std::size_t i = 0; i + n <= upper.Length; ++i)
    if (std::memcmp(upper.Chars + i, mark, n) == 0) return static_cast<int>(i);
  return -1;
}

// Each name that a semicolon ends goes to Editors with CR LF; the text after
// the last semicolon is dropped.
void TakeEditors(ShortText editors) {
  static const ShortText semicolon = MakeShortText(";");
  while (std::memchr(editors.Chars, ';', editors.Length) != nullptr) {
    SplitAtFirstOf(semicolon, editors, PiecePart, editors);
    TrimSet(WhitespaceSet, PiecePart);
    AppendToSlot(Editors, PiecePart);
    AppendToSlot(Editors, "\r\n");
  }
}

// A journal's source is cut in place, by spans of SourceText, as the split
// routines would cut copies of it: every record has one.
struct Cut {
  TextSpan Before;
  TextSpan After;
};

// As SplitAtLast: with no c, the whole text and an empty one.
Cut CutAtLast(char c, TextSpan text) {
  for (std::size_t k = text.Length; k > 0; --k)
    if (text.Chars[k - 1] == c) return {{text.Chars, k - 1}, {text.Chars + k, text.Length - k}};
  return {text, {text.Chars, 0}};
}

// As SplitAtFirstOf with one delimiter: with no c, both are the whole text.
Cut CutAtFirst(char c, TextSpan text) {
  const void* found = std::memchr(text.Chars, c, text.Length);
  if (found == nullptr) return {text, text};
  const auto k = static_cast<std::size_t>(static_cast<const char*>(found) - text.Chars);
  return {{text.Chars, k}, {text.Chars + k + 1, text.Length - k - 1}};
}

void SetTrimmed(int slot, TextSpan text) {
  text = TrimmedWhitespace(text);
  SetSlotText(slot, text.Chars, text.Length);
}

}  // namespace

// Journal, volume (issue) and pages, by the last two commas.
void SplitJournalSource() {
  const Cut pages = CutAtLast(',', SpanOf(SourceText));
  SetTrimmed(Pages, pages.After);
  const Cut journal = CutAtLast(',', pages.Before);
  SetTrimmed(Journal, journal.Before);
  const TextSpan numbers = journal.After;
  if (std::memchr(numbers.Chars, '(', numbers.Length) == nullptr) {
    SetTrimmed(Volume, numbers);
    return;
  }
  const Cut volume = CutAtFirst('(', numbers);
  SetTrimmed(Volume, volume.Before);
  SetTrimmed(Issue, CutAtFirst(')', volume.After).Before);
}

void SplitOtherSource() {
  const TextSpan name = CutAtLast(',', SpanOf(SourceText)).Before;
  SetSlotText(Journal, name.Chars, name.Length);
}

void SplitBookSource() {
  const int mark = EditorsMark();
  if (mark >= 0) {
    // The mark's ten characters and the one after it are skipped, and so is
    // the source's last character (its closing space).
    const int start = mark + 11;
    const int end = SourceText.Length - 1;
    ShortText editors;
    AssignText(editors, SourceText.Chars + (start < end ? start : 0), start < end ? end - start : 0);
    SourceText.Length = static_cast<std::uint8_t>(mark);
    TakeEditors(editors);
  }
  SplitAtLast(',', SourceText, PiecePart, RestPart);
  SetTrimmed(Pages, RestPart);
  SetSlotText(Journal, PiecePart);
}
