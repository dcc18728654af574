#include "loadref.h"

#include "casoptions.h"
#include "fieldparse.h"
#include "iocheck.h"
#include "platform/messagebox.h"
#include "select.h"
#include "sourcesplit.h"
#include "texthelp.h"

namespace {

constexpr SearchWord RecordMark = MakeSearchWord("COPYRIGHT");

bool InputAtEnd(TextRecord& input) {
  const bool atEnd = AtEnd(input, true);
  IoCheck();
  return atEnd;
}

void ReadInputLine(TextRecord& input) {
  ReadLine(input, CurrentLine);
  SkipLine(input);
  IoCheck();
}

// An input that has not been read from yet (a record the library has not
// seen, or one whose buffer was never filled) starts without what an earlier
// input left behind.
void NoteInput(const TextRecord& input) {
  const bool fresh = &input != LastInput || (input.ReadPos == 0 && input.DataEnd == 0);
  LastInput = &input;
  if (!fresh) return;
  CurrentLine.Length = 0;
  FieldTag[0] = FieldTag[1] = '\0';
  DocTypeLetter = '\0';
  StopRequested = false;
  StartLineKept = false;
}

// A line that begins with a non-blank sets the field's tag; a line of fewer
// than two characters names no field, so it ends the current one.
void TakeFieldTag() {
  if (CurrentLine.Length == 0) {
    FieldTag[0] = FieldTag[1] = '\0';
  } else if (CurrentLine.Chars[0] != ' ') {
    FieldTag[0] = CurrentLine.Chars[0];
    FieldTag[1] = CurrentLine.Length > 1 ? CurrentLine.Chars[1] : '\0';
  }
}

// The lines after the start line, up to and including the next line that
// holds the mark, or to the end of the input.
void ReadRecord(TextRecord& input) {
  ClearRecord();
  StartLineKept = false;
  for (;;) {
    ReadInputLine(input);
    if (Contains(CurrentLine, RecordMark)) RecordEnded = true;
    TakeFieldTag();
    ParseFieldLine();
    if (RecordEnded || InputAtEnd(input)) break;
  }
  // The closing line may have lost the mark in parsing; it still starts the next record.
  StartLineKept = RecordEnded;
}

void SplitSource() {
  switch (DocTypeLetter) {
    case 'J':
      SplitJournalSource();
      break;
    case 'D':
    case 'P':
    case 'T':
      SplitOtherSource();
      break;
    case 'B':
    case 'C':
      SplitBookSource();
      break;
    default:
      RefRecord.LoadStatus = LoadNone;
      break;
  }
}

void AlertTruncation(platform::WindowHandle owner) {
  if (!Truncated || !(CasOptions & OptTruncationAlert)) return;
  platform::MessageBox(owner, RefRecord.Slot(Authors), "Reference has been truncated!",
                       platform::MB_OK | platform::MB_ICONEXCLAMATION);
  Truncated = false;
}

}  // namespace

RefRecordOf<CasSlotCount>* LoadRef(platform::WindowHandle owner, TextRecord* input, const char* iniPath) {
  if (OptionsPending || OptionsChanged) {
    ReadCasOptions(iniPath);
    OptionsPending = false;
    OptionsChanged = false;
  }
  RefRecord.LoadStatus = LoadNone;
  RefRecord.RefKind = KindOther;
  AllocateBuffers();
  if (OutOfMemory) {
    platform::MessageBox(owner, "Close som applications\r\n         and try again!", "Out of memory!",
                         platform::MB_OK | platform::MB_ICONEXCLAMATION);
    RefRecord.LoadStatus = LoadNone;
    return &RefRecord;
  }
  if (input == nullptr) return &RefRecord;
  NoteInput(*input);

  for (;;) {
    const bool atEnd = InputAtEnd(*input);
    if ((StartLineKept || Contains(CurrentLine, RecordMark)) && !atEnd) break;
    if (atEnd) return &RefRecord;
    ReadInputLine(*input);
    StartLineKept = false;
  }

  for (;;) {
    ReadRecord(*input);
    RefRecord.LoadStatus = InputAtEnd(*input) ? LoadLast : LoadMore;
    SplitSource();
    if (SlotLength(Authors) == 0) AppendToSlot(Authors, "Unknown!");
    AlertTruncation(owner);
    SelectRecord(owner);
    if (Accepted || StopRequested || InputAtEnd(*input)) break;
  }
  if (InputAtEnd(*input)) RefRecord.LoadStatus = Accepted ? LoadLast : LoadNone;
  if (StopRequested) RefRecord.LoadStatus = LoadNone;
  return &RefRecord;
}
