/*
 * Shows the message worded by the registered function, or a plain one, and then ends the process
 * with the error code.
 */
#include "runerror.h"

#include <dlfcn.h>

#include "platform/messagebox.h"
#include "platform/process.h"

namespace {

RuntimeErrorTextFunc ErrorText = nullptr;

}  // namespace

void SetRuntimeErrorText(RuntimeErrorTextFunc text) { ErrorText = text; }

CodeLocation LocationOf(const void* codeAddress) {
  Dl_info info{};
  std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(codeAddress);
  if (dladdr(codeAddress, &info) != 0 && info.dli_fbase != nullptr)
    offset -= reinterpret_cast<std::uintptr_t>(info.dli_fbase);
  // An offset of 0x12345 gives Segment 1 and Offset 0x2345. When no library is found for the
  // address, the address itself is split this way.
  return {static_cast<std::uint16_t>(offset >> 16), static_cast<std::uint16_t>(offset & 0xFFFF)};
}

void RuntimeErrorStop(std::uint16_t code, const void* failedAt) {
  std::string text = "Runtime error";
  try {
    if (ErrorText != nullptr) text = ErrorText(code, LocationOf(failedAt));
  } catch (...) {
    // A failure while wording the message must not prevent the stop.
    text = "Runtime error";
  }
  platform::MessageBox(0, text.c_str(), nullptr,
                       platform::MB_OK | platform::MB_ICONSTOP | platform::MB_SYSTEMMODAL);
  platform::EndProcess(code);
}
