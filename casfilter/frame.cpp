/*
 * Starts the library and installs its exit and heap-error hooks, which CasExitProc later takes out
 * again. LibraryStartup empties the hooks first, because CasStartup saves whatever they hold as
 * the previous ones. A failed memory request reaches CasHeapError, which sets OutOfMemory for
 * LoadRef to test.
 */
#include "frame.h"

#include "casemap.h"
#include "casoptions.h"
#include "casstate.h"
#include "exitproc.h"
#include "integrity.h"
#include "iocheck.h"
#include "memory.h"
#include "overseer.h"
#include "select.h"
#include "selectdialog.h"

namespace {

ExitProcedure PreviousExitProc = nullptr;
HeapErrorFunc PreviousHeapError = nullptr;

}  // namespace

int LibraryStartup(platform::ModuleHandle self) {
  CasInstance = self;
  // The runtime's own state: nothing installed, nothing pending.
  ExitProc = nullptr;
  ExitCode = 0;
  HeapError = nullptr;
  PendingIoError = 0;
  OverseerStartup();
  CheckIntegrity(self);
  CasemapStartup();
  CasStartup();
  return 1;
}

void CasStartup() {
  SetRuntimeErrorText(CasRuntimeErrorText);
  ResetCasState();
  PreviousExitProc = ExitProc;
  ExitProc = CasExitProc;
  PreviousHeapError = HeapError;
  HeapError = CasHeapError;
  OutOfMemory = false;
  CasOptions = 0;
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
  OutOfMemory = true;
  // GetMem then returns null instead of stopping with 203, so its callers must test the block.
  return HeapErrorNull;
}
