/*
 * Turns a nonzero PendingIoError into a runtime-error stop and words its message.
 */
#include "cas_iocheck.h"

#include <cstdio>

#include "runerror.h"
#include "textread.h"

std::string CasRuntimeErrorText(std::uint16_t code, CodeLocation where) {
  // At most 42 bytes with the NUL, for code 65535 and two eight-digit hex numbers.
  char text[48];
  std::snprintf(text, sizeof text, "Runtime error %03u at %04X:%04X.", static_cast<unsigned>(code),
                static_cast<unsigned>(where.Segment), static_cast<unsigned>(where.Offset));
  return text;
}

// Inlined, this would give the caller's own return address instead.
void IoCheck() { IoCheckAt(__builtin_return_address(0)); }

void IoCheckAt(const void* where) {
  if (PendingIoError != 0) RuntimeErrorStop(PendingIoError, where);
}
