// A filter plug-in for refimport's tests that tells how often it has been
// loaded in the process (counted in an environment variable, which outlives
// an unload) and how many LOADREF calls this load has had. Each input gives
// one reference: "load N, call M".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "entrypoints.h"

namespace {

#pragma pack(push, 1)
struct Record {
  std::uint8_t status;
  std::uint8_t kind;
  const char* slots[12];
};
#pragma pack(pop)

constexpr const char* LoadsVariable = "REFIMPORT_TEST_LOADS";

Record record;
int load = 0;
int calls = 0;
char text[64];

}  // namespace

FILTER_EXPORT int LIBENTRY(platform::ModuleHandle) {
  const char* loads = std::getenv(LoadsVariable);
  load = (loads != nullptr ? std::atoi(loads) : 0) + 1;
  setenv(LoadsVariable, std::to_string(load).c_str(), 1);
  calls = 0;
  return 1;
}
FILTER_EXPORT std::uint16_t WEP(std::uint16_t) { return 1; }
FILTER_EXPORT const char* WHOAMI() { return "Counting test format"; }
FILTER_EXPORT const char* GETSPECS() { return "Count test (*.count)\0*.COUNT\0"; }
FILTER_EXPORT void OPTS(platform::WindowHandle, const char*) {}

FILTER_EXPORT void* LOADREF(platform::WindowHandle, TextRecord*, const char*) {
  std::memset(&record, 0, sizeof record);
  std::snprintf(text, sizeof text, "load %d, call %d", load, ++calls);
  record.status = 1;  // LoadLast: one reference per input
  record.slots[0] = text;
  return &record;
}
