// The exported entry points of the Chemical Abstracts plug-in, each under the
// guard that turns an escaping exception into the runtime-error stop.
#include "cas_frame.h"
#include "cas_loadref.h"
#include "cas_options.h"
#include "cas_optionsdialog.h"
#include "cas_selectdialog.h"
#include "entryguard.h"
#include "entrypoints.h"
#include "exitproc.h"

namespace {

const char FormatName[] = "Chemical Abstracts format";
// Pairs of description and pattern, ended by an empty description.
const char FileSpecs[] =
    "CAS text file (*.CA) \0*.CA\0"
    "STN Express   (*.TRN)\0*.TRN\0"
    "All files     (*.*)  \0*.*\0";

}  // namespace

// The dialog templates the platform's DialogBox finds by name.
FILTER_EXPORT const platform::DialogTemplate* const DIALOGRESOURCES[] = {&OptionsTemplate, &SelectTemplate,
                                                                         nullptr};

FILTER_EXPORT int LIBENTRY(platform::ModuleHandle self) noexcept {
  return GuardEntry([&] { return LibraryStartup(self); });
}

FILTER_EXPORT const char* WHOAMI() noexcept {
  return GuardEntry([] { return FormatName; });
}

FILTER_EXPORT const char* GETSPECS() noexcept {
  return GuardEntry([] { return FileSpecs; });
}

FILTER_EXPORT void* LOADREF(platform::WindowHandle window, TextRecord* input, const char* iniPath) noexcept {
  return GuardEntry([&]() -> void* { return LoadRef(window, input, iniPath); });
}

FILTER_EXPORT void OPTS(platform::WindowHandle window, const char* iniPath) noexcept {
  GuardEntry([&] { RunOptions(window, iniPath); });
}

FILTER_EXPORT std::uint16_t WEP(std::uint16_t exitType) noexcept {
  return GuardEntry([&]() -> std::uint16_t {
    ExitCode = exitType;
    RunExitProcs();
    return 1;
  });
}
