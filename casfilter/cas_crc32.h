// CRC-32 (the polynomial of zip and PNG), computed piece by piece.
#pragma once
#include <cstddef>
#include <cstdint>

// Continue a CRC over more bytes; start with crc 0. Uses the processor's
// carry-less multiplication where it has one.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);
// The same by look-up tables alone, as on a processor without it.
std::uint32_t Crc32ByTables(std::uint32_t crc, const void* data, std::size_t size);
