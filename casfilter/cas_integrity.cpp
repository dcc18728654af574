#include "cas_integrity.h"

#include <dlfcn.h>

#include <string>

#include "cas_filestamp.h"
#include "cas_overseer.h"
#include "platform/loader.h"

namespace {

// The library's own file: as the loader knows it, else where its code lies.
std::string OwnFileName(platform::ModuleHandle self) {
  std::string name = platform::ModuleFileName(self);
  if (!name.empty()) return name;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&CheckIntegrity), &info) != 0 && info.dli_fname != nullptr)
    name = info.dli_fname;
  return name;
}

}  // namespace

void CheckIntegrity(platform::ModuleHandle self) {
  const std::int16_t code = CheckFileStamp(OwnFileName(self).c_str());
  if (code != 0) ReportError("casfilter", "CheckIntegrity", code);
}
