#include "cas_state.h"

#include <cstring>

#include "memory.h"

RefRecordOf<CasSlotCount> RefRecord;
platform::ModuleHandle CasInstance = nullptr;

ShortText CurrentLine;
char FieldTag[2];
char DocTypeLetter;
bool Accepted;
bool StopRequested;
bool BuffersAllocated;
bool OutOfMemory;
bool StartLineKept;
const TextRecord* LastInput;

std::uint16_t SlotCount[CasSlotCount];
ShortText SourceText;
char* ScratchText;
bool RecordEnded;
bool Truncated;
bool AccessionTaken;

namespace {

// Length of each slot's text, kept so that appending does not rescan it.
std::size_t SlotEnd[CasSlotCount];

char* SlotText(int slot) { return RefRecord.Slot(slot); }

// ScratchText receives the text, NUL-ended; answers its length up to a NUL.
std::size_t ToScratch(const ShortText& text) {
  std::memcpy(ScratchText, text.Chars, text.Length);
  ScratchText[text.Length] = '\0';
  return std::strlen(ScratchText);
}

}  // namespace

void AllocateBuffers() {
  if (BuffersAllocated) return;
  for (int k = 1; k <= CasSlotCount; ++k) {
    char* buffer = static_cast<char*>(GetMem(SlotBufferSize[k - 1]));
    if (buffer != nullptr) buffer[0] = '\0';
    RefRecord.SetSlot(k, buffer);
  }
  ScratchText = static_cast<char*>(GetMem(ScratchSize));
  if (ScratchText != nullptr) ScratchText[0] = '\0';
  BuffersAllocated = true;
}

void ClearRecord() {
  for (int k = 1; k <= CasSlotCount; ++k) {
    if (SlotText(k) != nullptr) SlotText(k)[0] = '\0';
    SlotEnd[k - 1] = 0;
    SlotCount[k - 1] = 0;
  }
  if (ScratchText != nullptr) ScratchText[0] = '\0';
  SourceText.Length = 0;
  RecordEnded = false;
  Truncated = false;
  AccessionTaken = false;
}

void ReleaseBuffers() {
  if (!BuffersAllocated) return;
  for (int k = 1; k <= CasSlotCount; ++k) {
    FreeMem(SlotText(k), SlotBufferSize[k - 1]);
    RefRecord.SetSlot(k, nullptr);
  }
  FreeMem(ScratchText, ScratchSize);
  ScratchText = nullptr;
  BuffersAllocated = false;
}

void ResetCasState() {
  std::memset(&RefRecord, 0, sizeof RefRecord);
  CurrentLine.Length = 0;
  FieldTag[0] = FieldTag[1] = '\0';
  DocTypeLetter = '\0';
  Accepted = false;
  StopRequested = false;
  BuffersAllocated = false;
  OutOfMemory = false;
  StartLineKept = false;
  LastInput = nullptr;
  ScratchText = nullptr;
  std::memset(SlotCount, 0, sizeof SlotCount);
  std::memset(SlotEnd, 0, sizeof SlotEnd);
  SourceText.Length = 0;
  RecordEnded = false;
  Truncated = false;
  AccessionTaken = false;
}

std::size_t SlotLength(int slot) { return SlotEnd[slot - 1]; }

void AppendToSlot(int slot, const ShortText& text) {
  const std::size_t n = ToScratch(text);
  std::memcpy(SlotText(slot) + SlotEnd[slot - 1], ScratchText, n + 1);
  SlotEnd[slot - 1] += n;
}

void AppendToSlot(int slot, const char* text) {
  const std::size_t n = std::strlen(text);
  std::memcpy(SlotText(slot) + SlotEnd[slot - 1], text, n + 1);
  SlotEnd[slot - 1] += n;
}

void SetSlotText(int slot, const ShortText& text) {
  SlotEnd[slot - 1] = 0;
  AppendToSlot(slot, text);
}

void PrependLineToSlot(int slot, const ShortText& text) {
  const std::size_t n = ToScratch(text);
  char* target = SlotText(slot);
  std::memmove(target + n + 2, target, SlotEnd[slot - 1] + 1);
  std::memcpy(target, ScratchText, n);
  target[n] = '\r';
  target[n + 1] = '\n';
  SlotEnd[slot - 1] += n + 2;
}

std::uint16_t AddToCount(int slot, std::size_t n) {
  std::uint16_t& count = SlotCount[slot - 1];
  count = static_cast<std::uint16_t>(count + n > 0xFFFF ? 0xFFFF : count + n);
  return count;
}
