// Finding a record of a BIDS (ISI) download and collecting its tagged lines.
//
// An overview of the format. A download is a header and a run of records:
//
//   Record 1 of 3
//   ----------------------------------------------------------------------
//   TI  EFFECTS OF TEMPERATURE ON THE ADSORPTION OF WATER IN ZEOLITE NAX
//       STUDIED BY NEUTRON-DIFFRACTION
//   AU  MULLER, HJ;GARCIA-LOPEZ, F;O'BRIEN, P
//   JN  JOURNAL OF PHYSICAL CHEMISTRY
//   PY  1994
//   DT  ARTICLE
//   KP  ZEOLITES, WATER ADSORPTION, NEUTRON-DIFFRACTION
//   (an empty line)
//
// - Start and end: a record starts at a line that begins with "Record"; the
//   line after it (a rule of dashes) is passed over. It ends at an empty
//   line, a line of one blank, or the end of the input.
// - Tag columns: a line whose first two characters are one of the tags of
//   TagSlots starts that field (tags are case-sensitive); its text starts in
//   column 5.
// - Continuation: a line that begins with two blanks goes on with the field,
//   its text from column 5 too; the lines of a field are joined with a space.
//   A line of any other shape (an unknown tag, one blank and text) ends the
//   field, and it and its continuations are passed over.
// - Lines end in CR or CR LF and are read up to 8191 characters; Ctrl-Z ends
//   the input.
// - Once the record is read, isi_postprocess.cpp puts the authors (split at ";")
//   and the keywords (at ", ") one per line and cases the fields as the
//   options say; DT, the document type, goes to slot 12.
//
// Knowingly not handled: when the input ends right after a record's last
// line, with no empty line, that line is not taken; two records with no
// empty line between them run into one; a failed read counts as the end of
// the input; every tag but those of TagSlots is passed over; every record is
// an article.
#include "isi_reader.h"

#include <algorithm>
#include <cstring>

#include "isi_options.h"
#include "isi_postprocess.h"
#include "isi_state.h"
#include "memory.h"
#include "textread.h"

namespace {

struct TagSlot {
  char tag[3];
  int slot;
};

constexpr TagSlot TagSlots[] = {
    {"AU", Authors}, {"PY", Year},   {"TI", Title},    {"JN", Journal},  {"VO", Volume},
    {"NO", Issue},   {"PG", Pages},  {"KP", Keywords}, {"NA", Address},  {"DT", DocumentType},
};

constexpr int NoField = 0;

int SlotOfTag(const char* line) {
  for (const TagSlot& entry : TagSlots)
    if (line[0] == entry.tag[0] && line[1] == entry.tag[1]) return entry.slot;
  return NoField;
}

// Read a line: the line into LineBuffer, then past its end.
void ReadIsiLine(TextRecord& input) {
  ReadLine(input, LineBuffer);
  SkipLine(input);
}

// The end of the input. A pending read failure counts as the end too: the
// reading operations would only deliver empty lines from then on.
bool InputEnded(TextRecord& input) { return PendingIoError != 0 || AtEnd(input, false); }

// AppendFieldLine for a slot whose text is oldLength characters long (0 when
// the slot is null); answers the new text's length. The reading loop keeps
// each field's length, so a field's text is not measured again at every line.
std::size_t AppendLineText(char* workBuffer, const char* lineBuffer, int slot, std::size_t oldLength) {
  const std::size_t lineLength = std::strlen(lineBuffer);
  std::size_t length = 0;
  const auto append = [&](const char* from, std::size_t n) {
    n = std::min(n, NulLineCapacity - length);  // cut at the buffer's capacity
    std::memcpy(workBuffer + length, from, n);
    length += n;
  };
  if (char* old = RefRecord.Slot(slot); old != nullptr) {
    append(old, oldLength);
    append(&JoinMark, 1);
    FreeMem(old, oldLength + 1);
    RefRecord.SetSlot(slot, nullptr);
  }
  if (lineLength > 4) append(lineBuffer + 4, lineLength - 4);
  workBuffer[length] = '\0';
  if (length > 0) RefRecord.SetSlot(slot, NewSlotText(workBuffer, length));
  return length;
}

}  // namespace

void AppendFieldLine(char* workBuffer, const char* lineBuffer, int slot) {
  const char* old = RefRecord.Slot(slot);
  AppendLineText(workBuffer, lineBuffer, slot, old != nullptr ? std::strlen(old) : 0);
}

IsiRecord* LoadRef(TextRecord& input, const char* iniPath) {
  ReadIsiOptionsOnce(iniPath);

  RefRecord.LoadStatus = LoadMore;
  RefRecord.RefKind = KindArticle;
  ReleaseRecordTexts();
  int currentField = NoField;
  bool recordEnded = false;
  std::size_t fieldLength[IsiSlotCount + 1] = {};  // each slot's text length; the slots start null

  // A record starts at a line that begins with "Record".
  for (;;) {
    ReadIsiLine(input);
    if (InputEnded(input) || std::strncmp(LineBuffer, "Record", 6) == 0) break;
  }
  if (InputEnded(input)) {
    RefRecord.LoadStatus = LoadNone;
    return &RefRecord;
  }

  ReadIsiLine(input);  // the line after "Record" carries nothing we keep
  ReadIsiLine(input);
  while (!recordEnded && !InputEnded(input)) {
    const char* line = LineBuffer;
    if (line[0] == ' ' && line[1] == '\0') {
      recordEnded = true;
    } else if (line[0] == ' ' && line[1] == ' ') {
      // a continuation line: the field goes on
    } else if (const int slot = line[0] != '\0' ? SlotOfTag(line) : NoField; slot != NoField) {
      currentField = slot;
    } else {
      currentField = NoField;
      recordEnded = line[0] == '\0';
    }
    if (recordEnded) break;
    if (currentField != NoField)
      fieldLength[currentField] = AppendLineText(WorkBuffer, LineBuffer, currentField, fieldLength[currentField]);
    ReadIsiLine(input);
  }
  if (InputEnded(input)) RefRecord.LoadStatus = LoadLast;

  PostProcessRecord();
  return &RefRecord;
}
