/*
 * Loads plug-ins by path and counts their uses, from a table of built-in modules or from shared
 * libraries through dlopen. LoadLibrary answers a loaded module again with a higher count; a new
 * one must have a start-up entry that returns 1 before it is entered in the map. FreeLibrary
 * lowers the count and at zero calls WEP, unloads the library and erases the entry. The map owns
 * the modules, so a handle is a plain pointer that dies with the last release.
 */
#include "platform/loader.h"

#include <dlfcn.h>

#include <cstring>
#include <map>
#include <memory>

namespace platform {

struct Module {
  std::string path;
  void* handle = nullptr;                   // from dlopen; null for a built-in module
  const BuiltinModule* builtin = nullptr;  // the table entry of a built-in module
  int useCount = 0;
};

namespace {

const BuiltinModule* builtinModules = nullptr;
std::size_t builtinCount = 0;

const BuiltinModule* FindBuiltin(const std::string& path) {
  for (std::size_t i = 0; i < builtinCount; ++i)
    if (builtinModules[i].path != nullptr && path == builtinModules[i].path) return &builtinModules[i];
  return nullptr;
}

void* BuiltinSymbol(const BuiltinModule& module, const char* name) {
  for (std::size_t i = 0; i < module.exportCount; ++i)
    if (std::strcmp(module.exports[i].name, name) == 0) return module.exports[i].address;
  return nullptr;
}

void* Symbol(const Module& module, const char* name) {
  return module.builtin != nullptr ? BuiltinSymbol(*module.builtin, name) : dlsym(module.handle, name);
}

void Unload(const Module& module) {
  if (module.handle != nullptr) dlclose(module.handle);
}

// The library file opened, or the reason it could not be.
void* OpenLibraryFile(const std::string& path, std::string* error) {
#if defined(__EMSCRIPTEN__)
  // This build links its plug-ins in; it cannot load one from a file.
  (void)path;
  if (error) *error = "no built-in plug-in of that name";
  return nullptr;
#else
  // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL keeps
  // one plug-in's symbols out of the lookup for libraries loaded later.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr && error) {
    const char* text = dlerror();
    *error = text != nullptr ? text : "unknown error";
  }
  return handle;
#endif
}

// Loaded modules by the path they were loaded from.
std::map<std::string, std::unique_ptr<Module>>& Modules() {
  static std::map<std::string, std::unique_ptr<Module>> modules;
  return modules;
}

}  // namespace

// The table is not copied, so it must outlive the modules found in it; a null table counts as
// empty.
void SetBuiltinModules(const BuiltinModule* modules, std::size_t count) noexcept {
  builtinModules = modules;
  builtinCount = modules != nullptr ? count : 0;
}

ModuleHandle LoadLibrary(const std::string& path, std::string* error) noexcept {
  try {
    auto& modules = Modules();
    // Paths are compared as text, so two spellings of one file are two entries, each with its own
    // start-up and count.
    if (auto found = modules.find(path); found != modules.end()) {
      ++found->second->useCount;
      return found->second.get();
    }
    auto module = std::make_unique<Module>();
    module->path = path;
    module->builtin = FindBuiltin(path);
    if (module->builtin == nullptr) {
      module->handle = OpenLibraryFile(path, error);
      if (module->handle == nullptr) return nullptr;
    }
    auto startup = reinterpret_cast<StartupEntry>(Symbol(*module, StartupEntryName));
    if (startup == nullptr) {
      if (error) *error = "not a plug-in: it has no start-up entry " + std::string(StartupEntryName);
      Unload(*module);
      return nullptr;
    }
    module->useCount = 1;
    if (startup(module.get()) != 1) {
      if (error) *error = "the library's start-up failed";
      Unload(*module);
      return nullptr;
    }
    Module* result = module.get();
    // Entered only after start-up succeeded; the raw pointer was taken first because the move
    // empties module.
    modules.emplace(path, std::move(module));
    return result;
  } catch (...) {
    if (error) *error = "out of memory";
    return nullptr;
  }
}

void FreeLibrary(ModuleHandle module) noexcept {
  if (module == nullptr || --module->useCount > 0) return;
  // WEP is optional and has to run while its code is still loaded.
  if (auto wep = reinterpret_cast<WepEntry>(Symbol(*module, "WEP"))) wep(WEP_FREE_DLL);
  Unload(*module);
  Modules().erase(module->path);
}

void* GetProcAddress(ModuleHandle module, const char* name) noexcept {
  return module != nullptr ? Symbol(*module, name) : nullptr;
}

int ModuleUseCount(ModuleHandle module) noexcept { return module != nullptr ? module->useCount : 0; }

std::string ModuleFileName(ModuleHandle module) { return module != nullptr ? module->path : ""; }

ModuleHandle ModuleOfAddress(const void* address) noexcept {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return nullptr;
  for (auto& [path, module] : Modules()) {
    if (module->handle == nullptr) continue;  // a built-in module has no file of its own
    Dl_info other{};
    // The start-up entry serves as a known address in each library: equal load bases mean that
    // both addresses lie in the same one.
    if (void* sym = dlsym(module->handle, StartupEntryName);
        sym != nullptr && dladdr(sym, &other) != 0 && other.dli_fbase == info.dli_fbase)
      return module.get();
  }
  return nullptr;
}

}  // namespace platform
