/*
 * Puts the runtime's and the filter's globals in a known state and hooks the filter into the exit
 * chain and heap-error handling; CasExitProc later unhooks it from the two saved pointers.
 */
#include "cas_frame.h"

#include "cas_casemap.h"
#include "cas_integrity.h"
#include "cas_iocheck.h"
#include "cas_options.h"
#include "cas_overseer.h"
#include "cas_select.h"
#include "cas_selectdialog.h"
#include "cas_state.h"
#include "exitproc.h"
#include "memory.h"

namespace {

ExitProcedure PreviousExitProc = nullptr;
HeapErrorFunc PreviousHeapError = nullptr;

void Startup(platform::ModuleHandle self, bool checkOwnFile) {
  CasInstance = self;
  // The runtime's own state: nothing installed, nothing pending.
  ExitProc = nullptr;
  ExitCode = 0;
  HeapError = nullptr;
  PendingIoError = 0;
  OverseerStartup();
  if (checkOwnFile) CheckIntegrity(self);
  CasemapStartup();
  CasStartup();
}

}  // namespace

int LibraryStartup(platform::ModuleHandle self) {
  Startup(self, true);
  return 1;
}

void CasCoreStartup() { Startup(nullptr, false); }

void CasStartup() {
  SetRuntimeErrorText(CasRuntimeErrorText);
  ResetCasState();
  // Startup clears both hooks first; otherwise a second start would save CasExitProc as its own
  // predecessor.
  PreviousExitProc = ExitProc;
  ExitProc = CasExitProc;
  PreviousHeapError = HeapError;
  HeapError = CasHeapError;
  OutOfMemory = false;
  CasOptions = 0;
  // Makes the next LoadRef read the settings file; the options stay 0 if it has no [CA] section.
  OptionsPending = true;
  OptionsChanged = false;
  StopRequested = false;
  SelectDialog = ShowSelectDialog;
}

void CasExitProc() {
  ReleaseBuffers();
  HeapError = PreviousHeapError;
  ExitProc = PreviousExitProc;
}

int CasHeapError(std::size_t) {
  RefRecord.LoadStatus = LoadNone;
  // LoadRef tests this after AllocateBuffers and returns before touching the input.
  OutOfMemory = true;
  return HeapErrorNull;
}
