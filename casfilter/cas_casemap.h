// Casemap: upper-casing of 8-bit ANSI text through a constant table, with no
// dependence on the system's locale.
#pragma once
#include <array>
#include <cstdint>

#include "cas_overseer.h"
#include "textread.h"

// Entry c is the upper-case form of c: a-z and 0xE0-0xFD (but for 0xF7) move
// down by 0x20, every other character maps to itself.
inline constexpr std::array<std::uint8_t, 256> CaseTable = [] {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const bool lower = (c >= 0x61 && c <= 0x7A) || (c >= 0xE0 && c <= 0xFD && c != 0xF7);
    table[c] = static_cast<std::uint8_t>(lower ? c - 0x20 : c);
  }
  return table;
}();

inline char UpcaseChar(char c) { return static_cast<char>(CaseTable[static_cast<std::uint8_t>(c)]); }
// Every character of the text, NULs included.
void UpcaseText(ShortText& text);
// Up to the first NUL.
void UpcaseCText(char* text);

// The module's error reporter, registered at start-up; reports under the
// unit name "Casemap".
extern UnitErrorProc CasemapErrorProc;
void CasemapStartup();
