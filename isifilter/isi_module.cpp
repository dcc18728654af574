// The exported entry points of the BIDS (ISI) plug-in, each under the guard
// that turns an escaping exception into the runtime-error stop.
#include "entryguard.h"
#include "entrypoints.h"
#include "exitproc.h"
#include "isi_frame.h"
#include "isi_options.h"
#include "isi_reader.h"
#include "isi_state.h"

FILTER_EXPORT int LIBENTRY(platform::ModuleHandle self) noexcept {
  return GuardEntry([&] {
    IsiInstance = self;
    IsiStartup();
    return 1;
  });
}

// The dialog templates the platform's DialogBox finds by name.
FILTER_EXPORT const platform::DialogTemplate* const DIALOGRESOURCES[] = {&OptDlgTemplate, nullptr};

FILTER_EXPORT const char* WHOAMI() noexcept {
  return GuardEntry([] { return FormatName; });
}

FILTER_EXPORT const char* GETSPECS() noexcept {
  return GuardEntry([] { return FileSpecs; });
}

FILTER_EXPORT void* LOADREF(platform::WindowHandle, TextRecord* input, const char* iniPath) noexcept {
  return GuardEntry([&]() -> void* { return LoadRef(*input, iniPath); });
}

FILTER_EXPORT void OPTS(platform::WindowHandle window, const char* iniPath) noexcept {
  GuardEntry([&] { ShowIsiOptions(window, iniPath); });
}

FILTER_EXPORT std::uint16_t WEP(std::uint16_t exitType) noexcept {
  return GuardEntry([&]() -> std::uint16_t {
    ExitCode = exitType;
    RunExitProcs();
    return 1;
  });
}
