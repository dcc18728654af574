// The library loader: loads a plug-in, runs its start-up entry once per load,
// keeps a use count, and at the last unload calls WEP before unloading.
#pragma once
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
