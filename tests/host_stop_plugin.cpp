// A filter plug-in for refimport's tests that delivers two references and
// then stops the process through the platform, as a filter's runtime error
// does.
#include <cstdint>
#include <cstring>

#include "entrypoints.h"
#include "platform/process.h"

namespace {

#pragma pack(push, 1)
struct Record {
  std::uint8_t status;
  std::uint8_t kind;
  const char* slots[12];
};
#pragma pack(pop)

Record record;
int calls = 0;

}  // namespace

FILTER_EXPORT int LIBENTRY(platform::ModuleHandle) {
  calls = 0;
  return 1;
}
FILTER_EXPORT std::uint16_t WEP(std::uint16_t) { return 1; }
FILTER_EXPORT const char* WHOAMI() { return "Stopping test format"; }
FILTER_EXPORT const char* GETSPECS() { return "Stop test (*.stop)\0*.STOP\0"; }
FILTER_EXPORT void OPTS(platform::WindowHandle, const char*) {}

FILTER_EXPORT void* LOADREF(platform::WindowHandle, TextRecord*, const char*) {
  if (++calls > 2) platform::EndProcess(203);
  std::memset(&record, 0, sizeof record);
  record.slots[0] = calls == 1 ? "M\xFCller, H" : "Dupr\xE9, F";
  record.slots[1] = "1999";
  record.slots[2] = "A title";
  return &record;
}
