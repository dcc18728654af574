// The integrity stamp that the build appends to the plug-in: a magic word and
// the CRC-32 of every byte before the stamp.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr char StampMagic[4] = {'C', 'A', 'S', '!'};
inline constexpr std::size_t StampSize = 8;  // magic, then the CRC little-endian

// Codes of a failed check.
inline constexpr std::int16_t IntegrityUnreadable = 1;
inline constexpr std::int16_t IntegrityNoStamp = 2;
inline constexpr std::int16_t IntegrityMismatch = 3;

// 0 when the file carries a stamp that matches its content, else a code.
std::int16_t CheckFileStamp(const char* path);
