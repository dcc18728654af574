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

}  // namespace

void SplitJournalSource() {
  SplitAtLast(',', SourceText, PiecePart, RestPart);
  SetTrimmed(Pages, RestPart);
  SplitAtLast(',', PiecePart, PiecePart, RestPart);
  SetTrimmed(Journal, PiecePart);
  if (std::memchr(RestPart.Chars, '(', RestPart.Length) == nullptr) {
    SetTrimmed(Volume, RestPart);
    return;
  }
  static const ShortText open = MakeShortText("(");
  static const ShortText close = MakeShortText(")");
  SplitAtFirstOf(open, RestPart, PiecePart, RestPart);
  SetTrimmed(Volume, PiecePart);
  SplitAtFirstOf(close, RestPart, PiecePart, RestPart);
  SetTrimmed(Issue, PiecePart);
}

void SplitOtherSource() {
  SplitAtLast(',', SourceText, PiecePart, RestPart);
  SetSlotText(Journal, PiecePart);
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
