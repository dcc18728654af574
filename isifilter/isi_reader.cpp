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
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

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

// A field line's tag (or the two blanks of a continuation) and the two
// characters after it: never part of the field's text.
constexpr std::size_t PrefixLength = 4;

// For each first character, the entries of TagSlots whose tag begins with
// it, as bits: a line's tag is then found among at most two.
struct TagIndex {
  std::uint16_t entries[256];
};

constexpr TagIndex MakeTagIndex() {
  TagIndex index{};
  for (std::size_t i = 0; i < std::size(TagSlots); ++i)
    index.entries[static_cast<std::uint8_t>(TagSlots[i].tag[0])] |= static_cast<std::uint16_t>(1u << i);
  return index;
}

constexpr TagIndex TagsByFirstCharacter = MakeTagIndex();

int SlotOfTag(const char* line) {
  for (unsigned entries = TagsByFirstCharacter.entries[static_cast<std::uint8_t>(line[0])]; entries != 0;
       entries &= entries - 1) {
    const TagSlot& entry = TagSlots[std::countr_zero(entries)];
    if (line[1] == entry.tag[1]) return entry.slot;
  }
  return NoField;
}

// Read a line: the line into LineBuffer, then past its end.
void ReadIsiLine(TextRecord& input) { ReadWholeLine(input, LineBuffer); }

// The end of the input. A pending read failure counts as the end too: the
// reading operations would only deliver empty lines from then on.
bool InputEnded(TextRecord& input) { return PendingIoError != 0 || AtEnd(input, false); }

// The length of text[0, n) up to its first NUL: a NUL read from the input
// ends the line as strlen would see it.
std::size_t TextLength(const char* text, std::size_t n) {
  const void* nul = std::memchr(text, '\0', n);
  return nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : n;
}

// The body of a record as LoadRef reads it. A line's length comes from the
// reading itself and a slot's from SlotLengths, so no text is measured.
class BodyReader {
 public:
  explicit BodyReader(TextRecord& input) : input_(input) {}

  // Reads up to the line that ends the record, or to the end of the input.
  void Read() {
    for (;;) {
      const std::size_t read = ReadWholeLine(input_, LineBuffer);
      // The line that brings the input to its end is not examined.
      if (InputEnded(input_)) return;
      bool recordEnded = false;
      currentField_ = FieldOf(LineBuffer, recordEnded);
      if (recordEnded) return;
      if (currentField_ != NoField) Append(currentField_, TextLength(LineBuffer, read));
    }
  }

 private:
  // The slot a line goes to, by its first two characters, or NoField.
  int FieldOf(const char* line, bool& recordEnded) const {
    if (line[0] == ' ' && line[1] == '\0') {
      recordEnded = true;
      return NoField;
    }
    if (line[0] == ' ' && line[1] == ' ') return currentField_;  // a continuation line
    if (line[0] != '\0')
      if (const int slot = SlotOfTag(line); slot != NoField) return slot;
    recordEnded = line[0] == '\0';
    return NoField;  // it and its continuation lines are passed over
  }

  // AppendFieldLine for the line in LineBuffer, lineLength characters long:
  // the slot's new text (its old text, the join mark, the line's text, cut
  // at the capacity) is put together in its own allocation at once.
  static void Append(int slot, std::size_t lineLength) {
    const char* old = RefRecord.Slot(slot);
    const std::size_t oldLength = old != nullptr ? SlotLengths[slot] : 0;
    const std::size_t mark = old != nullptr && oldLength < NulLineCapacity ? 1 : 0;
    const std::size_t textLength = lineLength > PrefixLength ? lineLength - PrefixLength : 0;
    const std::size_t n = std::min(textLength, NulLineCapacity - oldLength - mark);
    const std::size_t length = oldLength + mark + n;
    if (length == 0) return;  // no text yet: the slot stays null
    char* joined = static_cast<char*>(GetMem(length + 1));
    if (old != nullptr) std::memcpy(joined, old, oldLength);
    if (mark != 0) joined[oldLength] = JoinMark;
    std::memcpy(joined + oldLength + mark, LineBuffer + PrefixLength, n);
    joined[length] = '\0';
    ReleaseSlotText(slot);
    RefRecord.SetSlot(slot, joined);
    SlotLengths[slot] = length;
  }

  TextRecord& input_;
  int currentField_ = NoField;
};

}  // namespace

// The same step as BodyReader's for a whole line in lineBuffer.
void AppendFieldLine(char* workBuffer, const char* lineBuffer, int slot) {
  const std::size_t lineLength = std::strlen(lineBuffer);
  std::size_t length = 0;
  const auto append = [&](const char* from, std::size_t n) {
    n = std::min(n, NulLineCapacity - length);  // cut at the buffer's capacity
    std::memcpy(workBuffer + length, from, n);
    length += n;
  };
  if (const char* old = RefRecord.Slot(slot); old != nullptr) {
    append(old, SlotLengths[slot]);
    append(&JoinMark, 1);
    ReleaseSlotText(slot);
  }
  if (lineLength > PrefixLength) append(lineBuffer + PrefixLength, lineLength - PrefixLength);
  workBuffer[length] = '\0';
  if (length > 0) PutSlotText(slot, workBuffer, length);
}

IsiRecord* LoadRef(TextRecord& input, const char* iniPath) {
  ReadIsiOptionsOnce(iniPath);

  RefRecord.LoadStatus = LoadMore;
  RefRecord.RefKind = KindArticle;
  ReleaseRecordTexts();

  // A record starts at a line that begins with "Record".
  for (;;) {
    ReadIsiLine(input);
    if (InputEnded(input) || std::strncmp(LineBuffer, "Record", 6) == 0) break;
  }
  if (InputEnded(input)) {
    RefRecord.LoadStatus = LoadNone;
    return &RefRecord;
  }

  SkipLine(input);  // the line after "Record" carries nothing we keep
  BodyReader(input).Read();
  if (InputEnded(input)) RefRecord.LoadStatus = LoadLast;

  PostProcessRecord();
  return &RefRecord;
}
