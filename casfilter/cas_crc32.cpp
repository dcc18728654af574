#include "cas_crc32.h"

#include <array>

// glibc's record of the processor's features: asking the processor itself
// (cpuid) costs microseconds under a hypervisor, at every load.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && __has_include(<sys/platform/x86.h>)
#include <immintrin.h>
#if defined(__clang__)
#define _Bool bool  // the header is written in C, whose _Bool clang's C++ does not know
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif
#define CAS_CRC32_CLMUL 1
#endif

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

#if defined(CAS_CRC32_CLMUL)
// Carry-less multiplication folds sixteen bytes at a time into the running
// CRC, four blocks side by side, then reduces the 128 bits left to 32 (the
// method of Intel's "Fast CRC Computation for Generic Polynomials Using
// PCLMULQDQ"). The constants are x^n modulo the polynomial, bit-reflected
// and shifted left by one, for the distances folded over:
// x^(4*128+32), x^(4*128-32) for four blocks; x^(128+32), x^(128-32) for
// one; x^64 for the last 64 bits; then the polynomial and its Barrett
// quotient x^64 / P.
bool CarrylessMultiply() { return CPU_FEATURE_ACTIVE(PCLMULQDQ) && CPU_FEATURE_ACTIVE(SSE4_1); }

[[gnu::target("pclmul,sse4.1")]] inline __m128i Fold(__m128i x, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

[[gnu::target("pclmul,sse4.1")]] inline __m128i Load(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The running (inverted) CRC after blocks * 16 more bytes, blocks >= 4.
[[gnu::target("pclmul,sse4.1")]] std::uint32_t FoldBlocks(std::uint32_t crc, const std::uint8_t* p,
                                                           std::size_t blocks) {
  const __m128i fourBlocks = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  const __m128i oneBlock = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  const __m128i last64 = _mm_set_epi64x(0, 0x163cd6124);
  const __m128i barrett = _mm_set_epi64x(0x1f7011641, 0x1db710641);
  const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
  __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = Load(p + 16), x3 = Load(p + 32), x4 = Load(p + 48);
  for (p += 64, blocks -= 4; blocks >= 4; p += 64, blocks -= 4) {
    x1 = _mm_xor_si128(Fold(x1, fourBlocks), Load(p));
    x2 = _mm_xor_si128(Fold(x2, fourBlocks), Load(p + 16));
    x3 = _mm_xor_si128(Fold(x3, fourBlocks), Load(p + 32));
    x4 = _mm_xor_si128(Fold(x4, fourBlocks), Load(p + 48));
  }
  x1 = _mm_xor_si128(Fold(x1, oneBlock), x2);
  x1 = _mm_xor_si128(Fold(x1, oneBlock), x3);
  x1 = _mm_xor_si128(Fold(x1, oneBlock), x4);
  for (; blocks > 0; p += 16, --blocks) x1 = _mm_xor_si128(Fold(x1, oneBlock), Load(p));
  // 128 bits to 64, then to 32, then the remainder by Barrett reduction.
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, oneBlock, 0x10), _mm_srli_si128(x1, 8));
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), last64, 0x00), _mm_srli_si128(x1, 4));
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
  return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}
#endif

}  // namespace

// Long inputs are cut into four equal parts whose CRCs run side by side, so
// that the processor overlaps four chains of look-ups; each part's CRC is
// then carried over the bytes after it (times x^(8 n)) and the next part's
// CRC added, as if the parts had been run one after the other.
std::uint32_t Crc32ByTables(std::uint32_t crc, const void* data, std::size_t size) {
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

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) {
#if defined(CAS_CRC32_CLMUL)
  if (size >= 64 && CarrylessMultiply()) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    crc = ~FoldBlocks(~crc, bytes, size / 16);
    return Crc32ByTables(crc, bytes + size / 16 * 16, size % 16);
  }
#endif
  return Crc32ByTables(crc, data, size);
}
