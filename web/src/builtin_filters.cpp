/*
 * Builds two constant tables of name and address pairs, one for each plug-in, and hands them with
 * their paths to the platform layer. The macros paste a prefix onto each symbol but keep the plain
 * name as the key, so the same name looked up under either path leads to that plug-in's own code.
 */
#include "builtin_filters.h"

#include <iterator>

#include "entrypoints.h"
#include "platform/dialog.h"
#include "platform/loader.h"

// Each plug-in's exports under the names the build gives them (its prefix
// and the native name), with the native signatures.
#define DECLARE_FILTER(prefix)                                                                   \
  extern "C" int prefix##LIBENTRY(platform::ModuleHandle self) noexcept;                        \
  extern "C" const char* prefix##WHOAMI() noexcept;                                            \
  extern "C" const char* prefix##GETSPECS() noexcept;                                          \
  extern "C" void* prefix##LOADREF(platform::WindowHandle, TextRecord*, const char*) noexcept; \
  extern "C" void prefix##OPTS(platform::WindowHandle, const char*) noexcept;                  \
  extern "C" std::uint16_t prefix##WEP(std::uint16_t exitType) noexcept;                       \
  extern "C" const platform::DialogTemplate* const prefix##DIALOGRESOURCES[];

// The table of a plug-in's exports, by their native names.
#define FILTER_EXPORTS(prefix)                                                                   \
  {                                                                                              \
    {"LIBENTRY", reinterpret_cast<void*>(&prefix##LIBENTRY)},                                    \
    {"WHOAMI", reinterpret_cast<void*>(&prefix##WHOAMI)},                                        \
    {"GETSPECS", reinterpret_cast<void*>(&prefix##GETSPECS)},                                    \
    {"LOADREF", reinterpret_cast<void*>(&prefix##LOADREF)},                                      \
    {"OPTS", reinterpret_cast<void*>(&prefix##OPTS)},                                            \
    {"WEP", reinterpret_cast<void*>(&prefix##WEP)},                                              \
    {"DIALOGRESOURCES", const_cast<void*>(static_cast<const void*>(prefix##DIALOGRESOURCES))},   \
  }

// C linkage leaves parameter types out of symbol names, so these signatures must be kept equal to
// the plug-ins' own by hand.
DECLARE_FILTER(casfilter_)
DECLARE_FILTER(isifilter_)

namespace {

// Each address loses its type here, so whoever fetches one must cast it back to the exact
// signature declared above.
const platform::BuiltinExport CasExports[] = FILTER_EXPORTS(casfilter_);
const platform::BuiltinExport IsiExports[] = FILTER_EXPORTS(isifilter_);

// The arrays have static storage, so the pointers handed over at registration stay valid for the
// whole run.
const platform::BuiltinModule Filters[] = {
    {CasFilterPath, CasExports, std::size(CasExports)},
    {IsiFilterPath, IsiExports, std::size(IsiExports)},
};

}  // namespace

void RegisterBuiltinFilters() { platform::SetBuiltinModules(Filters, std::size(Filters)); }
