// The BIDS (ISI) filter's record, its slot texts and its two buffers.
#include "isi_state.h"

#include <cstring>

#include "memory.h"

IsiRecord RefRecord;
std::size_t SlotLengths[IsiSlotCount + 1];
char* LineBuffer = nullptr;
char* WorkBuffer = nullptr;

char* NewSlotText(const char* text, std::size_t length) {
  char* copy = static_cast<char*>(GetMem(length + 1));
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

// Overwrites the slot's pointer without freeing it, so a slot still holding text would leak.
void PutSlotText(int slot, const char* text, std::size_t length) {
  RefRecord.SetSlot(slot, NewSlotText(text, length));
  // ReleaseSlotText hands FreeMem this length plus one, so it must match the allocation: 5
  // characters, 6 bytes.
  SlotLengths[slot] = length;
}

void ReleaseRecordTexts() {
  for (int k = 1; k <= IsiSlotCount; ++k) ReleaseSlotText(k);
}
