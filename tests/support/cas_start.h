// The Chemical Abstracts library's start-up as the loader runs it, but for
// the check of the plug-in's own file: the core the tests link is no file of
// its own. Whatever an earlier test or input left installed is forgotten.
#pragma once
#include "cas_casemap.h"
#include "exitproc.h"
#include "cas_frame.h"
#include "memory.h"
#include "cas_overseer.h"
#include "textread.h"

inline void StartCasCore() {
  ExitProc = nullptr;
  HeapError = nullptr;
  PendingIoError = 0;
  OverseerStartup();
  CasemapStartup();
  CasStartup();
}
