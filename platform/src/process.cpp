#include "platform/process.h"

#include <unistd.h>

#include <cstdio>

namespace platform {
namespace {
ProcessEndHook endHook = nullptr;
}

void EndProcess(int exitCode) noexcept {
  if (ProcessEndHook hook = endHook) {
    endHook = nullptr;  // a hook that stops again must not loop
    hook(exitCode);
  }
  std::fflush(nullptr);
  _exit(exitCode);
}

ProcessEndHook SetProcessEndHook(ProcessEndHook hook) noexcept {
  ProcessEndHook previous = endHook;
  endHook = hook;
  return previous;
}

}  // namespace platform
