// The library's start-up and its exit procedure.
#include "isi_frame.h"

#include <cstring>

#include "exitproc.h"
#include "isi_options.h"
#include "isi_state.h"
#include "memory.h"
#include "platform/format.h"
#include "runerror.h"
#include "textread.h"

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

void IsiStartup() {
  SetRuntimeErrorText(IsiRuntimeErrorText);
  // A library loaded again in the same process starts afresh.
  std::memset(&RefRecord, 0, sizeof RefRecord);
  std::memset(SlotLengths, 0, sizeof SlotLengths);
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
