// The BIDS (ISI) filter's state: the record it hands back, the texts its
// slots point to, and the two line buffers. One set per loaded library; the
// start-up (isi_frame.h) sets it all back.
#pragma once
#include <cstddef>

#include "memory.h"
#include "refrecord.h"

using IsiRecord = RefRecordOf<IsiSlotCount>;

inline constexpr std::size_t IsiBufferSize = 8192;  // 8191 characters and a NUL

// Between two lines of one field, until post-processing makes it a space.
inline constexpr char JoinMark = 0x01;

extern IsiRecord RefRecord;
// The length of each slot's text (index k for slot k), 0 for a null slot:
// kept beside the record so that no text has to be measured again.
extern std::size_t SlotLengths[IsiSlotCount + 1];
extern char* LineBuffer;  // the line read last
extern char* WorkBuffer;  // a field's text while a line is added to it

// Slot texts are allocations of exactly their length plus the NUL.
char* NewSlotText(const char* text, std::size_t length);
// Slot k (null before) becomes a new allocation holding text[0, length).
void PutSlotText(int slot, const char* text, std::size_t length);
// Inline: it runs for every line a field has after its first.
inline void ReleaseSlotText(int slot) {
  char* text = RefRecord.Slot(slot);
  if (text == nullptr) return;
  FreeMem(text, SlotLengths[slot] + 1);
  RefRecord.SetSlot(slot, nullptr);
  SlotLengths[slot] = 0;
}
void ReleaseRecordTexts();
