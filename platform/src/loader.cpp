#include "platform/loader.h"

#include <dlfcn.h>

#include <map>
#include <memory>

namespace platform {

struct Module {
  std::string path;
  void* handle = nullptr;
  int useCount = 0;
};

namespace {

// Loaded modules by the path they were loaded from.
std::map<std::string, std::unique_ptr<Module>>& Modules() {
  static std::map<std::string, std::unique_ptr<Module>> modules;
  return modules;
}

std::string LastDlError() {
  const char* text = dlerror();
  return text != nullptr ? text : "unknown error";
}

}  // namespace

ModuleHandle LoadLibrary(const std::string& path, std::string* error) noexcept {
  try {
    auto& modules = Modules();
    if (auto found = modules.find(path); found != modules.end()) {
      ++found->second->useCount;
      return found->second.get();
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      if (error) *error = LastDlError();
      return nullptr;
    }
    auto startup = reinterpret_cast<StartupEntry>(dlsym(handle, StartupEntryName));
    if (startup == nullptr) {
      if (error) *error = "not a plug-in: it has no start-up entry " + std::string(StartupEntryName);
      dlclose(handle);
      return nullptr;
    }
    auto module = std::make_unique<Module>();
    module->path = path;
    module->handle = handle;
    module->useCount = 1;
    if (startup(module.get()) != 1) {
      if (error) *error = "the library's start-up failed";
      dlclose(handle);
      return nullptr;
    }
    Module* result = module.get();
    modules.emplace(path, std::move(module));
    return result;
  } catch (...) {
    if (error) *error = "out of memory";
    return nullptr;
  }
}

void FreeLibrary(ModuleHandle module) noexcept {
  if (module == nullptr || --module->useCount > 0) return;
  if (auto wep = reinterpret_cast<WepEntry>(dlsym(module->handle, "WEP"))) wep(WEP_FREE_DLL);
  dlclose(module->handle);
  Modules().erase(module->path);
}

void* GetProcAddress(ModuleHandle module, const char* name) noexcept {
  return module != nullptr ? dlsym(module->handle, name) : nullptr;
}

int ModuleUseCount(ModuleHandle module) noexcept { return module != nullptr ? module->useCount : 0; }

std::string ModuleFileName(ModuleHandle module) { return module != nullptr ? module->path : ""; }

ModuleHandle ModuleOfAddress(const void* address) noexcept {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return nullptr;
  for (auto& [path, module] : Modules()) {
    Dl_info other{};
    if (void* sym = dlsym(module->handle, StartupEntryName);
        sym != nullptr && dladdr(sym, &other) != 0 && other.dli_fbase == info.dli_fbase)
      return module.get();
  }
  return nullptr;
}

}  // namespace platform
