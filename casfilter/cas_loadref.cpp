// The Chemical Abstracts scanner and LOADREF: finds each record of a CAS text
// file or an STN Express transcript, hands its lines to the field parser, and
// delivers the record.
//
// An overview of the format. A download is a run of records, each opened by
// its answer line; what comes before the first one (a search's header, the
// log-in and commands of an STN session) is passed over:
//
//   L1   ANSWER 2 OF 4  CA  COPYRIGHT 1997 ACS
//   AN   126:60031 CA
//   TI   Shape-selective catalysis over medium-pore zeolites
//   AU   Csicsery, Sigmund M.; Weiss, Klaus
//   SO   Catalysis and Zeolites: Fundamentals and Applications, 327-76 EDITED
//         BY: Weitkamp, Jens; Puppe, Lothar; Springer: Berlin, Germany
//   PY   1996
//   DT   Book
//   LA   English
//   KW   shape selectivity; acid catalysis; ZSM-5
//
// - Start and end: a record starts after a line that holds "COPYRIGHT" (in
//   capitals, anywhere in the line) and ends at the next such line, which
//   opens the next record, or at the end of the input.
// - Tag columns: a line that begins with a non-blank names its field by its
//   first two characters; its text starts in column 6.
// - Continuation: a line that begins with a space goes on with the field of
//   the line before. An empty line, or a line of one character other than a
//   space, ends the field; the lines after it belong to none until the next
//   tag.
// - Lines end in CR or CR LF and are read up to 255 characters (the rest of
//   a longer one is dropped); Ctrl-Z ends the input.
// - The fields: TI, AU, CS, LO, SO, PY, DT, LA, AN, AB and KW
//   (cas_fieldparse.cpp); every other tag (the answer line's L1 among them) is
//   passed over. SO is cut into journal, volume, issue, pages and editors
//   once the record is read, by the first letter of DT (cas_sourcesplit.cpp).
//
// Knowingly not handled: a line whose text holds "COPYRIGHT" ends the record
// there, wherever it stands; a record of a document type the filter does not
// know (DocTypes in cas_fieldparse.cpp) is read but not delivered, and one
// without a DT line has its source cut by the document type of the record
// before it; a text longer than its slot's limit is cut there and the record
// counts as truncated; of the accession number only the first AN line is
// kept.
#include "cas_loadref.h"

#include "cas_fieldparse.h"
#include "cas_iocheck.h"
#include "cas_options.h"
#include "cas_select.h"
#include "cas_texthelp.h"
#include "platform/messagebox.h"

namespace {

// Looked for by its Y: a capital Y is rare in a record's text.
constexpr SearchWord RecordMark = MakeSearchWord("COPYRIGHT", 3);

// The check after each operation, called only when there is something to
// stop for (it locates the stop at its call).
void CheckInput() {
  if (PendingIoError != 0) IoCheck();
}

bool InputAtEnd(TextRecord& input) {
  const bool atEnd = AtEnd(input, true);
  CheckInput();
  return atEnd;
}

// Reads the next line. What the scanner asks of it comes mostly from the
// same pass: a line without the mark's key and without a NUL (almost every
// line) holds neither the mark nor a NUL, and is not looked at again.
LineFacts ReadInputLine(TextRecord& input) {
  const bool keyOrNul = ReadWholeLine(input, CurrentLine, RecordMark.Chars[RecordMark.Key]);
  CheckInput();
  return keyOrNul ? ScanLine(CurrentLine, RecordMark) : LineFacts{false, false};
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

// A line of a record, read in place in the input's buffer where it can be
// (else in CurrentLine), and what the scanner asks of it, as above; or
// taken whole as it was read (Taken), when nothing more is to be done.
struct RecordLine {
  TextSpan Text;
  LineFacts Facts;
  bool Taken;
  bool MoreAhead;  // the input is known not to be at its end (LineInPlace)
};

// Most lines of a record are lines of its abstract: the text of such a line
// is copied to the slot in the pass that finds the line's end, where the
// reader can take it so. A line that may hold the mark or a NUL is parsed
// as any other line, from the buffer.
RecordLine ReadRecordLine(TextRecord& input) {
  const char key = RecordMark.Chars[RecordMark.Key];
  const char* ahead = BufferedBytes(input, 2);
  if (const int slot = ahead != nullptr ? JoinedSlotAhead(ahead[0], ahead[1]) : 0) {
    const LineInPlace line = ReadLineCopyingInline(input, key, 5, JoinedTextEnd(slot));
    const TextSpan text{line.Chars, line.Length};
    if (line.Chars != nullptr && !line.Seen) {
      TakeFieldTag(text);
      EndJoinedLine(slot, text.Length - 5);
      return {text, {false, false}, true, line.MoreAhead};
    }
    *JoinedTextEnd(slot) = '\0';  // the copy may have been written over the slot's end
    if (line.Chars != nullptr) return {text, ScanLine(text, RecordMark), false, line.MoreAhead};
  }
  const LineInPlace line = ReadLineInPlaceInline(input, CurrentLine, key);
  CheckInput();
  const TextSpan text{line.Chars, line.Length};
  return {text, line.Seen ? ScanLine(text, RecordMark) : LineFacts{false, false}, false, line.MoreAhead};
}

// The lines after the start line, up to and including the next line that
// holds the mark, or to the end of the input. The lines are parsed where
// they are read; CurrentLine, where a line that cannot be read in place
// goes, holds no mark until it is given the closing line, the next record's
// start line.
void ReadRecord(TextRecord& input) {
  ClearRecord();
  StartLineKept = false;
  CurrentLine.Length = 0;
  for (;;) {
    const RecordLine line = ReadRecordLine(input);
    if (!line.Taken) {
      if (line.Facts.HoldsWord) RecordEnded = true;
      TakeFieldTag(line.Text);
      ParseFieldLine(line.Text, line.Facts.HoldsNul);
      if (RecordEnded) {
        AssignText(CurrentLine, line.Text.Chars, line.Text.Length);
        break;
      }
    }
    // The end test, but where the read knows that more follows (the usual line).
    if (!line.MoreAhead && InputAtEnd(input)) break;
  }
  StartLineKept = RecordEnded;
}

// The source cut by the record's document type; a record of no known type
// is not delivered.
void SplitSource() {
  if (const DocType* type = DocTypeOf(DocTypeLetter))
    type->SplitSource();
  else
    RefRecord.LoadStatus = LoadNone;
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
