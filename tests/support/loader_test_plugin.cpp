// A minimal plug-in for the loader's tests: it tells the test program (which
// exports LoaderTestEvents) when its start-up and WEP run.
#include <dlfcn.h>

#include <cstdint>
#include <string>

#include "platform/types.h"

namespace {
int startedHere = 0;

void Tell(const char* event) {
  using Recorder = void (*)(const char*);
  if (auto record = reinterpret_cast<Recorder>(dlsym(RTLD_DEFAULT, "LoaderTestEvents"))) record(event);
}
}  // namespace

extern "C" __attribute__((visibility("default"))) int LIBENTRY(platform::ModuleHandle) {
  ++startedHere;
  Tell(startedHere == 1 ? "start" : "start-again-without-reload");
  return 1;
}

extern "C" __attribute__((visibility("default"))) std::uint16_t WEP(std::uint16_t exitType) {
  Tell(exitType == 0 ? "wep-free" : "wep-other");
  return 1;
}
