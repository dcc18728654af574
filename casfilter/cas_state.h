// The filter's state: what persists from call to call, the record being
// built, and the working buffers behind the slots of RefRecord.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/types.h"
#include "refrecord.h"
#include "textread.h"
#include "textrecord.h"

extern RefRecordOf<CasSlotCount> RefRecord;

// The library's own module, whose resources hold the dialogs: set first by
// the start-up, kept for the library's life.
extern platform::ModuleHandle CasInstance;

// Persists from call to call.
extern ShortText CurrentLine;     // the line read last; between calls the next record's start line
extern char FieldTag[2];          // tag of the field the current line belongs to; NULs: none
extern char DocTypeLetter;        // from the last DT line
extern bool Accepted;             // the decision on the record read last
extern bool StopRequested;        // Stop was chosen in the selective-import dialog
extern bool BuffersAllocated;
extern bool OutOfMemory;          // an allocation has failed since start-up
extern bool StartLineKept;        // the last record ended at a line that held "COPYRIGHT"
extern const TextRecord* LastInput;  // the input of the last LOADREF call

// The record being built; ClearRecord resets it.
extern std::uint16_t SlotCount[CasSlotCount];  // running counts that guard the slot limits
extern ShortText SourceText;
extern char* ScratchText;
extern bool RecordEnded;
extern bool Truncated;
extern bool AccessionTaken;

// Longest text of each slot (1 to 13), and the buffer sizes, NUL included.
inline constexpr std::uint16_t SlotLimit[CasSlotCount] = {1024, 20, 1024, 512, 256, 256, 256,
                                                          10240, 4096, 0, 1024, 1024, 0};
inline constexpr std::size_t SlotBufferSize[CasSlotCount] = {1025, 21, 1025, 513, 257, 257, 257,
                                                             10241, 4097, 256, 1025, 1025, 1};
inline constexpr std::size_t ScratchSize = 256;

// Obtains the 14 buffers once in the library's life, each request made even
// after an earlier one failed.
void AllocateBuffers();
// Empties the slots, their counts, ScratchText and SourceText, and clears
// RecordEnded, Truncated and AccessionTaken.
void ClearRecord();
// Releases the buffers that were obtained.
void ReleaseBuffers();
// The state as the library starts: nothing read, no buffers.
void ResetCasState();

// Slot texts. A length-limited text (or n characters of a line) is
// appended as a NUL-ended text, so a NUL inside it ends what is appended;
// the slot's length is kept, so the text goes straight to its end. The
// caller has checked the slot's count, which is never below the slot's text
// length.
extern std::size_t SlotEnd[CasSlotCount];  // length of each slot's text
inline std::size_t SlotLength(int slot) { return SlotEnd[slot - 1]; }
void AppendCharsToSlot(int slot, const char* chars, std::size_t n);
void AppendTextToSlot(int slot, const char* chars, std::size_t n);  // up to a NUL among the n
inline void AppendToSlot(int slot, const ShortText& text) { AppendTextToSlot(slot, text.Chars, text.Length); }
// Inline for the blanks and line ends between a line's parts: a literal's
// length is known, and its copy is a store or two.
inline void AppendToSlot(int slot, const char* text) {
  const std::size_t n = std::strlen(text);
  char* end = RefRecord.Slot(slot) + SlotEnd[slot - 1];
  std::memcpy(end, text, n);
  end[n] = '\0';
  SlotEnd[slot - 1] += n;
}
void SetSlotText(int slot, const char* chars, std::size_t n);
inline void SetSlotText(int slot, const ShortText& text) { SetSlotText(slot, text.Chars, text.Length); }
// Puts the text, then CR LF, in front of the slot's text.
void PrependLineToSlot(int slot, const char* chars, std::size_t n);
// Adds n to a slot's count, stopping at the largest value.
inline std::uint16_t AddToCount(int slot, std::size_t n) {
  std::uint16_t& count = SlotCount[slot - 1];
  count = static_cast<std::uint16_t>(count + n > 0xFFFF ? 0xFFFF : count + n);
  return count;
}
