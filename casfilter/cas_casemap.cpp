/*
 * Upper-cases text in place, one byte for one through CaseTable, so lengths never change.
 */
#include "cas_casemap.h"

UnitErrorProc CasemapErrorProc = nullptr;

namespace {

void CasemapError(const char* routine, std::int16_t code) { ReportError("Casemap", routine, code); }

}  // namespace

void UpcaseText(ShortText& text) {
  for (std::size_t i = 0; i < text.Length; ++i) text.Chars[i] = UpcaseChar(text.Chars[i]);
}

// Needs a writable, NUL-terminated string; 0xE9 becomes 0xC9, 0xF7 stays.
void UpcaseCText(char* text) {
  for (; *text != '\0'; ++text) *text = UpcaseChar(*text);
}

void CasemapStartup() {
  AssignHandler(CasemapError, CasemapErrorProc);
  SetErrorCode(0);
}
