#include "cas_crc32.h"

#include <array>

namespace {

constexpr std::uint32_t Polynomial = 0xEDB88320u;  // reflected, as zip and PNG use it

// Slicing by eight: Tables[0] is the byte-at-a-time table; Tables[k][n] is
// the CRC of byte n followed by k zero bytes, so eight bytes are folded in
// with eight independent look-ups instead of eight rounds in a chain.
using Table = std::array<std::uint32_t, 256>;

constexpr std::array<Table, 8> Tables = [] {
  std::array<Table, 8> tables{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? Polynomial ^ (c >> 1) : c >> 1;
    tables[0][n] = c;
  }
  for (std::size_t k = 1; k < 8; ++k)
    for (std::uint32_t n = 0; n < 256; ++n)
      tables[k][n] = (tables[k - 1][n] >> 8) ^ tables[0][tables[k - 1][n] & 0xFF];
  return tables;
}();

std::uint32_t Le32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The running (inverted) CRC after eight more bytes; inlined, or the four
// chains below would not overlap.
[[gnu::always_inline]] inline std::uint32_t Step8(std::uint32_t crc, const std::uint8_t* bytes) {
  const std::uint32_t low = Le32(bytes) ^ crc;
  const std::uint32_t high = Le32(bytes + 4);
  return Tables[7][low & 0xFF] ^ Tables[6][(low >> 8) & 0xFF] ^ Tables[5][(low >> 16) & 0xFF] ^
         Tables[4][low >> 24] ^ Tables[3][high & 0xFF] ^ Tables[2][(high >> 8) & 0xFF] ^
         Tables[1][(high >> 16) & 0xFF] ^ Tables[0][high >> 24];
}

// a times b modulo the polynomial, both in the reflected bit order (the
// top bit is x^0).
std::uint32_t MultiplyModP(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (std::uint32_t bit = 1u << 31; bit != 0; bit >>= 1) {
    if (a & bit) product ^= b;
    b = (b & 1) ? (b >> 1) ^ Polynomial : b >> 1;
  }
  return product;
}

// x to the power 8 n modulo the polynomial: what n zero bytes do to a CRC.
std::uint32_t ZeroBytesFactor(std::size_t n) {
  std::uint32_t result = 1u << 31;  // x^0
  std::uint32_t power = 1u << 23;   // x^8
  for (; n != 0; n >>= 1) {
    if (n & 1) result = MultiplyModP(result, power);
    power = MultiplyModP(power, power);
  }
  return result;
}

}  // namespace

// Long inputs are cut into four equal parts whose CRCs run side by side, so
// that the processor overlaps four chains of look-ups; each part's CRC is
// then carried over the bytes after it (times x^(8 n)) and the next part's
// CRC added, as if the parts had been run one after the other.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  crc = ~crc;
  if (size >= 1024) {
    const std::size_t part = size / 4 / 8 * 8;
    const std::uint8_t* second = bytes + part;
    const std::uint8_t* third = second + part;
    const std::uint8_t* fourth = third + part;
    std::uint32_t a = crc, b = 0, c = 0, d = 0;
    for (std::size_t i = 0; i < part; i += 8) {
      a = Step8(a, bytes + i);
      b = Step8(b, second + i);
      c = Step8(c, third + i);
      d = Step8(d, fourth + i);
    }
    const std::uint32_t carry = ZeroBytesFactor(part);
    crc = MultiplyModP(carry, MultiplyModP(carry, MultiplyModP(carry, a) ^ b) ^ c) ^ d;
    bytes += 4 * part;
    size -= 4 * part;
  }
  for (; size >= 8; bytes += 8, size -= 8) crc = Step8(crc, bytes);
  for (; size > 0; ++bytes, --size) crc = Tables[0][(crc ^ *bytes) & 0xFF] ^ (crc >> 8);
  return ~crc;
}
