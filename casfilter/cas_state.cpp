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

std::size_t SlotEnd[CasSlotCount];

namespace {

char* SlotText(int slot) { return RefRecord.Slot(slot); }

// How much of a text a slot takes: the text read as a NUL-ended text, so a
// NUL inside it ends what is appended.
std::size_t AppendLength(const char* chars, std::size_t n) {
  const void* nul = std::memchr(chars, '\0', n);
  return nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - chars) : n;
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

// Out of line, so that the copy is the library's memcpy: an inline copy
// of unknown length becomes a string move, slow for a short text.
void AppendCharsToSlot(int slot, const char* chars, std::size_t n) {
  char* end = SlotText(slot) + SlotEnd[slot - 1];
  std::memcpy(end, chars, n);
  end[n] = '\0';
  SlotEnd[slot - 1] += n;
}

void AppendTextToSlot(int slot, const char* chars, std::size_t n) {
  AppendCharsToSlot(slot, chars, AppendLength(chars, n));
}

void SetSlotText(int slot, const char* chars, std::size_t n) {
  SlotEnd[slot - 1] = 0;
  AppendTextToSlot(slot, chars, n);
}

void PrependLineToSlot(int slot, const char* chars, std::size_t n) {
  n = AppendLength(chars, n);
  char* target = SlotText(slot);
  std::memmove(target + n + 2, target, SlotEnd[slot - 1] + 1);
  std::memcpy(target, chars, n);
  target[n] = '\r';
  target[n + 1] = '\n';
  SlotEnd[slot - 1] += n + 2;
}
