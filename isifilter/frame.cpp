// The library's state, its start-up and its exit procedure.
#include <cstring>

#include "exitproc.h"
#include "isi.h"
#include "memory.h"
#include "platform/format.h"
#include "runerror.h"
#include "textread.h"

IsiRecord RefRecord;
char* LineBuffer = nullptr;
char* WorkBuffer = nullptr;
std::uint16_t IsiOptions = OptionsNotRead;
bool IsiOptionsRead = false;

const char FormatName[] = "BIDS (ISI) Download format";
// Pairs of description and pattern, ended by an empty description.
const char FileSpecs[] = "ISI text file (*.isi)\0*.ISI\0All files (*.*)\0*.*\0";

namespace {

ExitProcedure PreviousExitProc = nullptr;

void IsiExitProc() {
  ReleaseRecordTexts();
  FreeMem(LineBuffer, IsiBufferSize);
  FreeMem(WorkBuffer, IsiBufferSize);
  LineBuffer = nullptr;
  WorkBuffer = nullptr;
  ExitProc = PreviousExitProc;
}

// The message of the runtime-error box, "Runtime error 203 at 0000:1A2B.".
std::string IsiRuntimeErrorText(std::uint16_t code, CodeLocation where) {
  char text[64];
  platform::wsprintf(text, sizeof text, "Runtime error %d at %04X:%04X.", code, where.Segment,
                     where.Offset);
  return text;
}

}  // namespace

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

void IsiStartup() {
  SetRuntimeErrorText(IsiRuntimeErrorText);
  // A library loaded again in the same process starts afresh.
  std::memset(&RefRecord, 0, sizeof RefRecord);
  PendingIoError = 0;
  HeapError = nullptr;  // a failed request is the runtime-error stop 203
  ExitProc = nullptr;
  ExitCode = 0;

  PreviousExitProc = ExitProc;
  ExitProc = IsiExitProc;
  LineBuffer = static_cast<char*>(GetMem(IsiBufferSize));
  WorkBuffer = static_cast<char*>(GetMem(IsiBufferSize));
  LineBuffer[0] = '\0';
  WorkBuffer[0] = '\0';
  IsiOptions = OptionsNotRead;
  IsiOptionsRead = false;
}
