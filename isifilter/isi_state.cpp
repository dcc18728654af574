#include "isi_state.h"

#include <cstring>

#include "memory.h"

IsiRecord RefRecord;
char* LineBuffer = nullptr;
char* WorkBuffer = nullptr;

char* NewSlotText(const char* text, std::size_t length) {
  char* copy = static_cast<char*>(GetMem(length + 1));
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

void ReleaseSlotText(int slot) {
  char* text = RefRecord.Slot(slot);
  if (text == nullptr) return;
  FreeMem(text, std::strlen(text) + 1);
  RefRecord.SetSlot(slot, nullptr);
}

void ReleaseRecordTexts() {
  for (int k = 1; k <= IsiSlotCount; ++k) ReleaseSlotText(k);
}
