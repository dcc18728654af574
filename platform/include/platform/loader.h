// The library loader: loads a plug-in, runs its start-up entry once per load,
// keeps a use count, and at the last unload calls WEP before unloading.
#pragma once
#include <cstddef>
#include <string>

#include "platform/types.h"

#pragma GCC visibility push(default)
namespace platform {

// Exported by every plug-in: runs the library's start-up; answers 1 on success.
inline constexpr const char* StartupEntryName = "LIBENTRY";
using StartupEntry = int (*)(ModuleHandle self);
using WepEntry = std::uint16_t (*)(std::uint16_t exitType);

inline constexpr std::uint16_t WEP_FREE_DLL = 0;
inline constexpr std::uint16_t WEP_SYSTEM_EXIT = 1;

// A plug-in linked into the program itself, for a build that cannot load
// libraries from files: the path it is loaded by, and its exports by name.
// Loading it runs its start-up, counts its uses and calls its WEP at the last
// unload exactly as for a library loaded from a file.
struct BuiltinExport {
  const char* name;
  void* address;
};
struct BuiltinModule {
  const char* path;  // also its ModuleFileName
  const BuiltinExport* exports;
  std::size_t exportCount;
};

// Makes the table's modules loadable by their paths, ahead of any file of that
// name (null: none). The table stays the caller's and must outlive its use.
void SetBuiltinModules(const BuiltinModule* modules, std::size_t count) noexcept;

// Answers null on failure and puts the reason into *error.
ModuleHandle LoadLibrary(const std::string& path, std::string* error) noexcept;
// Lowers the use count; at 0 calls WEP with WEP_FREE_DLL, then unloads.
void FreeLibrary(ModuleHandle module) noexcept;
// Null when the library has no such export.
void* GetProcAddress(ModuleHandle module, const char* name) noexcept;

int ModuleUseCount(ModuleHandle module) noexcept;
// The path of the library's own file.
std::string ModuleFileName(ModuleHandle module);
// The module that holds the code at this address (the caller's own, say).
ModuleHandle ModuleOfAddress(const void* address) noexcept;

}  // namespace platform
#pragma GCC visibility pop
