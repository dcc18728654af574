// Character services: the ANSI (Windows-1252) letter test and file-name
// conversion.
#pragma once
#include <cstdint>

#pragma GCC visibility push(default)
namespace platform {

// True for the letters of Windows-1252: A-Z, a-z, the accented letters of
// 0xC0-0xFF (but for 0xD7 and 0xF7) and 0x83, 0x8A, 0x8C, 0x8E, 0x9A, 0x9C,
// 0x9E, 0x9F, 0xAA, 0xB5, 0xBA.
bool IsCharAlpha(std::uint8_t c) noexcept;

// File names go to the file system as they are: the identity, in place.
void AnsiToOem(const char* from, char* to) noexcept;

std::uint32_t GetTickCount() noexcept;
void MessageBeep(unsigned type) noexcept;

}  // namespace platform
#pragma GCC visibility pop
