// CRC-32 (the polynomial of zip and PNG), computed piece by piece.
#pragma once
#include <cstddef>
#include <cstdint>

// Continue a CRC over more bytes; start with crc 0.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);
