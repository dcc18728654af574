// The exported entry points of the BIDS (ISI) plug-in.
#include "entrypoints.h"
#include "exitproc.h"
#include "isi.h"
#include "options.h"

// Any exception becomes the answer 0, because one leaving a noexcept function would call
// std::terminate.
FILTER_EXPORT int LIBENTRY(platform::ModuleHandle self) noexcept {
  try {
    IsiInstance = self;
    IsiStartup();
    return 1;
  } catch (...) {
    return 0;
  }
}

// The dialog templates the platform's DialogBox finds by name.
FILTER_EXPORT const platform::DialogTemplate* const DIALOGRESOURCES[] = {&OptDlgTemplate, nullptr};

FILTER_EXPORT const char* WHOAMI() noexcept { return FormatName; }

FILTER_EXPORT const char* GETSPECS() noexcept { return FileSpecs; }

FILTER_EXPORT void* LOADREF(platform::WindowHandle, TextRecord* input, const char* iniPath) noexcept {
  try {
    return LoadRef(*input, iniPath);
  } catch (...) {
    // Slots filled before the exception are left as they are; only the status is reset here, and
    // the caller still gets the shared record, not null.
    RefRecord.LoadStatus = LoadNone;
    return &RefRecord;
  }
}

FILTER_EXPORT void OPTS(platform::WindowHandle window, const char* iniPath) noexcept {
  try {
    ShowIsiOptions(window, iniPath);
  } catch (...) {
  }
}

FILTER_EXPORT std::uint16_t WEP(std::uint16_t exitType) noexcept {
  // Stored first, so that an exit procedure reading ExitCode finds this exit type, such as 0 for
  // WEP_FREE_DLL.
  ExitCode = exitType;
  RunExitProcs();
  return 1;
}
