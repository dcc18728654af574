// The refill block size the LOADREF targets take from one byte of their input.
#pragma once
#include <cstddef>
#include <cstdint>

// Below 0x80: 1 to 64 bytes, so that lines and the record mark are cut by
// every refill. From 0x80 on: 300 bytes to almost the stream's largest
// buffer, so that lines lie whole in the buffer with room after them, the
// case the readers take in place.
inline std::size_t RefillBlock(std::uint8_t byte) {
  return byte < 0x80 ? 1 + byte % 64 : 300 + static_cast<std::size_t>(byte - 0x80) * 500;
}
