#include "json.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && \
    __has_include(<sys/platform/x86.h>)
#include <tmmintrin.h>
#if defined(__clang__)
#define _Bool bool  // the header is written in C, whose _Bool clang's C++ does not know
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif
#define JSON_SHUFFLE 1
#endif

namespace {

// What each byte of a text becomes inside a JSON string literal: plain bytes
// are copied as they are; the others are replaced by their text.
struct JsonBytes {
  bool plain[256];
  char text[256][8];  // eight, so that an entry is stored whole
  unsigned char length[256];
};

// The table for UTF-8 text (latin1 false) or for 8-bit text whose byte n
// stands for U+00nn, which JSON gets as UTF-8.
JsonBytes MakeJsonBytes(bool latin1) {
  JsonBytes t{};
  for (int c = 0; c < 256; ++c) {
    char* text = t.text[c];
    const auto set = [&](const char* escape) {
      t.length[c] = static_cast<unsigned char>(std::strlen(escape));
      std::memcpy(text, escape, t.length[c]);
    };
    t.plain[c] = c >= 0x20 && c != '"' && c != '\\' && c != 0x7F && (c < 0x80 || !latin1);
    if (t.plain[c]) {
      text[0] = static_cast<char>(c);
      t.length[c] = 1;
      continue;
    }
    if (c >= 0x80) {
      text[0] = static_cast<char>(0xC0 | (c >> 6));
      text[1] = static_cast<char>(0x80 | (c & 0x3F));
      t.length[c] = 2;
      continue;
    }
    switch (c) {
      case '"': set("\\\""); break;
      case '\\': set("\\\\"); break;
      case '\n': set("\\n"); break;
      case '\r': set("\\r"); break;
      case '\t': set("\\t"); break;
      default: {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", c);
        set(escape);
      }
    }
  }
  return t;
}

const JsonBytes JsonUtf8Bytes = MakeJsonBytes(false);
const JsonBytes JsonLatin1Bytes = MakeJsonBytes(true);

// The literal is written a block of sixteen bytes at a time: the block is
// stored as it is, and only where it holds bytes that are not plain (below
// 0x20, '"', '\\', 0x7F, and for 8-bit text 0x80 and above) does the table
// replace them, each followed by the block's rest stored again. A block is
// written only with room for its worst case and Slack bytes of scratch past
// it, so that no store needs a test of its length.
constexpr std::ptrdiff_t Block = 16;
constexpr std::ptrdiff_t Slack = 16;
static_assert(JsonLiteralBound(0) == 2 + Slack);

#if defined(__SSE2__)
using Bytes16 = __m128i;
Bytes16 Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void Store(char* out, Bytes16 b) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out), b); }

// Bit i set where byte i of the block is not plain.
template <bool Latin1>
unsigned NotPlainOf(Bytes16 b) {
  // A signed compare takes 0x80 and above for negative, hence below 0x20;
  // the unsigned test is min(b, 0x1F) == b.
  const __m128i low = Latin1 ? _mm_cmplt_epi8(b, _mm_set1_epi8(0x20))
                             : _mm_cmpeq_epi8(_mm_min_epu8(b, _mm_set1_epi8(0x1F)), b);
  const __m128i marks = _mm_or_si128(
      _mm_or_si128(low, _mm_cmpeq_epi8(b, _mm_set1_epi8('"'))),
      _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8('\\')), _mm_cmpeq_epi8(b, _mm_set1_epi8(0x7F))));
  return static_cast<unsigned>(_mm_movemask_epi8(marks));
}

std::uint64_t Load8(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
std::uint64_t Load4(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
std::uint64_t Byte(const char* p) { return static_cast<unsigned char>(*p); }

// The size (below 16) bytes at p as the low bytes of a block, the others
// zero, read without a byte past them: by two loads that may overlap, put
// together in registers, where a copy through memory would keep the block's
// load waiting for the copy's stores.
Bytes16 LoadShort(const char* p, std::ptrdiff_t size) {
  const char* const end = p + size;
  if (size >= 8) {
    const std::uint64_t high = Load8(end - 8) >> (8 * (16 - size) - 1) >> 1;  // bytes 8 to size - 1
    return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(Load8(p)));
  }
  std::uint64_t low = 0;
  if (size >= 4) {
    low = Load4(p) | Load4(end - 4) << (8 * (size - 4));
  } else if (size > 0) {
    low = Byte(p) | Byte(p + size / 2) << (8 * (size / 2)) | Byte(end - 1) << (8 * (size - 1));
  }
  return _mm_set_epi64x(0, static_cast<long long>(low));
}
#else
struct Bytes16 {
  char bytes[16];
};
Bytes16 Load(const char* p) {
  Bytes16 b;
  std::memcpy(b.bytes, p, sizeof b.bytes);
  return b;
}
void Store(char* out, Bytes16 b) { std::memcpy(out, b.bytes, sizeof b.bytes); }

template <bool Latin1>
unsigned NotPlainOf(Bytes16 b) {
  unsigned marks = 0;
  const JsonBytes& t = Latin1 ? JsonLatin1Bytes : JsonUtf8Bytes;
  for (int i = 0; i < Block; ++i) marks |= t.plain[static_cast<unsigned char>(b.bytes[i])] ? 0u : 1u << i;
  return marks;
}

Bytes16 LoadShort(const char* p, std::ptrdiff_t size) {
  Bytes16 b{};
  std::memcpy(b.bytes, p, static_cast<std::size_t>(size));
  return b;
}
#endif

template <bool Latin1>
unsigned NotPlain(const char* block) {
  return NotPlainOf<Latin1>(Load(block));
}

// Writes the block's size bytes at out, marks telling those that are not
// plain; answers the end. Reads 2 * Block bytes from block.
template <bool Latin1>
char* EscapeBlock(const char* block, std::ptrdiff_t size, unsigned marks, char* out) {
  const JsonBytes& t = Latin1 ? JsonLatin1Bytes : JsonUtf8Bytes;
  std::memcpy(out, block, Block);
  std::ptrdiff_t done = 0;  // bytes of the block written
  while (marks != 0) {
    const int at = std::countr_zero(marks);
    out += at - done;
    const auto c = static_cast<unsigned char>(block[at]);
    std::memcpy(out, t.text[c], sizeof t.text[c]);
    out += t.length[c];
    done = at + 1;
    std::memcpy(out, block + done, Block);  // the plain bytes up to the next mark
    marks &= marks - 1;
  }
  return out + (size - done);
}

// How far the text and the literal got.
struct Cursor {
  const char* in;
  char* out;
};

// Writes the literal's characters for [p, end) at out, below limit, where
// limit - out is at least end - p + Slack; a block with a byte to replace is
// written only if that still holds after it, else the writing stops there
// and the caller makes more room. Bounded: limit leaves room for the
// longest literal of the text, and no block needs the test.
template <bool Latin1, bool Bounded = false>
Cursor Escape(const char* p, const char* const end, char* out, const char* const limit) {
  // Blocks in place while EscapeBlock can read the block after each one.
  while (end - p >= 2 * Block) {
    const unsigned marks = NotPlain<Latin1>(p);
    if (marks == 0) {
      std::memcpy(out, p, Block);
      out += Block;
    } else {
      if (!Bounded && limit - out < 5 * Block + (end - p) + Slack) return {p, out};
      out = EscapeBlock<Latin1>(p, Block, marks, out);
    }
    p += Block;
  }
  // Most slots and ends of texts have no byte to replace: their last block
  // in place, and what is left from a register; the rest is written below.
  if (end - p >= Block && NotPlain<Latin1>(p) == 0) {
    Store(out, Load(p));
    out += Block;
    p += Block;
  }
  if (end - p < Block) {
    const Bytes16 last = LoadShort(p, end - p);
    if ((NotPlainOf<Latin1>(last) & ((1u << (end - p)) - 1)) == 0) {
      Store(out, last);
      return {end, out + (end - p)};
    }
  }
  // The rest from a copy padded so that EscapeBlock can read on.
  char padded[3 * Block] = {};
  std::memcpy(padded, p, static_cast<std::size_t>(end - p));
  for (const char* block = padded; p < end; block += Block) {
    const std::ptrdiff_t size = std::min(end - p, Block);
    const unsigned marks = NotPlain<Latin1>(block) & ((1u << size) - 1);
    if (!Bounded && marks != 0 && limit - out < 5 * size + (end - p) + Slack) break;
    out = EscapeBlock<Latin1>(block, size, marks, out);
    p += size;
  }
  return {p, out};
}

#if defined(JSON_SHUFFLE)
// Where the processor can shuffle bytes (SSSE3), a block whose bytes to
// replace all take two bytes (CR, LF, tab, '"', '\\', and for 8-bit text
// the letters from 0x80 on) is written without a step per byte: each byte
// gets its first and second byte of output, the two are interleaved, and a
// shuffle chosen by the marks of eight bytes keeps the second bytes wanted.
// CAS texts hold such a byte every few dozen bytes, whose loop above
// mispredicts its end. The same steps in AVX's encoding, which names a
// result apart from its operands, spare the copies of registers that the
// older encoding needs before each step that overwrites one.

// For the marks of eight bytes, the shuffle that keeps byte 2i of the
// interleaved pairs always and byte 2i + 1 where mark i is set.
struct Compactions {
  alignas(16) std::uint8_t keep[256][16];
  std::uint8_t kept[256];  // how many: 8 and the marks
};

constexpr Compactions MakeCompactions() {
  Compactions c{};
  for (int marks = 0; marks < 256; ++marks) {
    int n = 0;
    for (int i = 0; i < 8; ++i) {
      c.keep[marks][n++] = static_cast<std::uint8_t>(2 * i);
      if (marks & (1 << i)) c.keep[marks][n++] = static_cast<std::uint8_t>(2 * i + 1);
    }
    c.kept[marks] = static_cast<std::uint8_t>(n);
    for (; n < 16; ++n) c.keep[marks][n] = 0x80;  // a zero byte, past the kept ones
  }
  return c;
}

constexpr Compactions Compact = MakeCompactions();

// Loaded at 16 - size, the shuffle that moves the last size bytes of a
// block to its start and zeroes the others.
constexpr char ShiftDown[2 * Block] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                       -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// The helpers below are inlined into each compile of the steps.
#define JSON_STEP [[gnu::target("ssse3"), gnu::always_inline]] inline

// v, kept from the compiler's reasoning: GCC makes a compare with a known
// bound a signed min and a compare where the processor has that min (AVX
// does), two steps where one would do.
JSON_STEP __m128i Unknown(__m128i v) {
  asm("" : "+x"(v));
  return v;
}

// Bit i set where byte i of b is not plain; special set where b holds '"',
// '\\', tab, LF, CR or 0x7F. Those six differ in their low four bits: a
// byte is one of them if it equals the entry of its low bits (the other
// entries hold a byte whose low bits differ from their place); a byte from
// 0x80 on is shuffled to zero, which it never equals.
template <bool Latin1>
JSON_STEP unsigned MarksOf(__m128i b, __m128i& special) {
  const __m128i specialOf = _mm_setr_epi8(1, 0, '"', 2, 5, 4, 7, 6, 9, '\t', '\n', 10, '\\', '\r', 15, 0x7F);
  special = _mm_cmpeq_epi8(_mm_shuffle_epi8(specialOf, b), b);
  // A signed compare takes 0x80 and above for negative, hence below 0x20;
  // the unsigned test is min(b, 0x1F) == b.
  const __m128i low = Latin1 ? _mm_cmplt_epi8(b, Unknown(_mm_set1_epi8(0x20)))
                             : _mm_cmpeq_epi8(_mm_min_epu8(b, _mm_set1_epi8(0x1F)), b);
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(low, special)));
}

// Eight bytes' pairs at out, whole, the kept ones first; answers their end.
JSON_STEP char* PutPairs(char* out, __m128i pairs, unsigned marks) {
  Store(out, _mm_shuffle_epi8(pairs, _mm_load_si128(reinterpret_cast<const __m128i*>(Compact.keep[marks]))));
  return out + Compact.kept[marks];
}

// The byte of b where mask (of compares) is set, else that of a. Written
// as a select of the compilers' own vectors, which the AVX compile makes one
// blend (SSE4.1, which every processor with AVX has) and the other the
// three steps of masks.
JSON_STEP __m128i Choose(__m128i mask, __m128i b, __m128i a) {
  using Signed = signed char __attribute__((vector_size(16)));
  return reinterpret_cast<__m128i>(reinterpret_cast<Signed>(mask) < 0 ? reinterpret_cast<Signed>(b)
                                                                      : reinterpret_cast<Signed>(a));
}

// The first and second bytes of output of each byte of b, or false where a
// marked byte takes more than two; special as MarksOf found it.
template <bool Latin1>
JSON_STEP bool PairsOf(__m128i b, __m128i special, unsigned marks, __m128i& first, __m128i& second) {
  // The bytes escaped by a backslash and a letter: the special ones but 0x7F.
  const __m128i escaped = _mm_andnot_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(0x7F)), special);
  const __m128i high = Latin1 ? _mm_cmplt_epi8(b, _mm_setzero_si128()) : _mm_setzero_si128();
  const __m128i twoBytes = _mm_or_si128(escaped, high);
  if ((static_cast<unsigned>(_mm_movemask_epi8(twoBytes)) & marks) != marks) return false;
  // Byte c from 0x80 on: 0xC3, or 0xC2 below 0xC0, then c & 0xBF.
  const __m128i letterOf = _mm_setr_epi8(0, 0, '"', 0, 0, 0, 0, 0, 0, 't', 'n', 0, '\\', 'r', 0, 0);
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i letter = _mm_shuffle_epi8(letterOf, b);
  if constexpr (Latin1) {
    const __m128i lead = _mm_add_epi8(_mm_set1_epi8(static_cast<char>(0xC3)),
                                      _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(0xC0)), b));
    first = Choose(twoBytes, Choose(high, lead, backslash), b);
    second = Choose(high, _mm_and_si128(b, _mm_set1_epi8(static_cast<char>(0xBF))), letter);
  } else {
    first = Choose(twoBytes, backslash, b);
    second = letter;
  }
  return true;
}

// Escape<Latin1, true> with the blocks that have marks, and the last bytes
// in a register, written by shuffles where they can be.
template <bool Latin1>
JSON_STEP char* EscapeShuffling(const char* p, const char* const end, char* out, const char* const limit) {
  // The last bytes, after the whole blocks: size of them, in a register
  // whose bytes past them are zero.
  const auto size = static_cast<std::ptrdiff_t>(static_cast<std::size_t>(end - p) % Block);
  __m128i last;
  __m128i special, first, second;
  if (end - p < Block) {
    if (size == 0) return out;
    last = LoadShort(p, size);
  } else {
    for (const char* const blocksEnd = end - size; p != blocksEnd; p += Block) {
      const __m128i b = Load(p);
      const unsigned marks = MarksOf<Latin1>(b, special);
      if (marks == 0) [[likely]] {
        Store(out, b);
        out += Block;
      } else if (PairsOf<Latin1>(b, special, marks, first, second)) {
        out = PutPairs(out, _mm_unpacklo_epi8(first, second), marks & 0xFF);
        out = PutPairs(out, _mm_unpackhi_epi8(first, second), marks >> 8);
      } else {
        return Escape<Latin1, true>(p, end, out, limit).out;  // a byte that takes \u00nn
      }
    }
    if (size == 0) return out;
    // From the block that ends the text, moved down.
    last = _mm_shuffle_epi8(Load(end - Block), Load(ShiftDown + Block - size));
  }
  const unsigned marks = MarksOf<Latin1>(last, special) & ((1u << size) - 1);
  if (marks == 0) {
    Store(out, last);
    return out + size;
  }
  if (!PairsOf<Latin1>(last, special, marks, first, second)) return Escape<Latin1, true>(p, end, out, limit).out;
  // The zero bytes past size come after the text's own; the second store
  // only where the text has bytes for it, so that both stay in the room of
  // a literal of size bytes.
  char* const half = PutPairs(out, _mm_unpacklo_epi8(first, second), marks & 0xFF);
  if (size > 8) PutPairs(half, _mm_unpackhi_epi8(first, second), marks >> 8);
  return out + size + (Compact.kept[marks & 0xFF] - 8) + (Compact.kept[marks >> 8] - 8);
}

// The whole literal at out, which has room for JsonLiteralBound(in.size()),
// by the shuffling steps; compiled for SSSE3 and for AVX.
template <bool Latin1>
JSON_STEP char* WriteJsonShufflingSteps(char* out, std::string_view in) {
  const char* const limit = out + JsonLiteralBound(in.size()) - 1;  // the closing quote's place at the latest
  *out++ = '"';
  out = EscapeShuffling<Latin1>(in.data(), in.data() + in.size(), out, limit);
  *out = '"';
  return out + 1;
}

template <bool Latin1>
[[gnu::target("ssse3")]] char* WriteJsonShuffling(char* out, std::string_view in) {
  return WriteJsonShufflingSteps<Latin1>(out, in);
}

template <bool Latin1>
[[gnu::target("avx")]] char* WriteJsonShufflingAvx(char* out, std::string_view in) {
  return WriteJsonShufflingSteps<Latin1>(out, in);
}
#undef JSON_STEP
#endif

// The whole literal at out, which has room for JsonLiteralBound(in.size()),
// by the steps every processor has.
template <bool Latin1>
char* WriteJson(char* out, std::string_view in) {
  const char* const limit = out + JsonLiteralBound(in.size()) - 1;  // the closing quote's place at the latest
  *out++ = '"';
  out = Escape<Latin1, true>(in.data(), in.data() + in.size(), out, limit).out;
  *out++ = '"';
  return out;
}

bool Has(JsonSteps steps) {
  switch (steps) {
    case JsonSteps::Portable: return true;
#if defined(JSON_SHUFFLE)
    case JsonSteps::Shuffle: return CPU_FEATURE_ACTIVE(SSSE3);
    case JsonSteps::ShuffleAvx: return CPU_FEATURE_ACTIVE(SSSE3) && CPU_FEATURE_ACTIVE(AVX);
#endif
    default: return false;
  }
}

using Writer = char* (*)(char* out, std::string_view in);

template <bool Latin1>
Writer WriterBy(JsonSteps steps) {
  switch (steps) {
#if defined(JSON_SHUFFLE)
    case JsonSteps::ShuffleAvx: return WriteJsonShufflingAvx<Latin1>;
    case JsonSteps::Shuffle: return WriteJsonShuffling<Latin1>;
#endif
    default: return WriteJson<Latin1>;
  }
}

JsonSteps Fastest() {
  if (Has(JsonSteps::ShuffleAvx)) return JsonSteps::ShuffleAvx;
  return Has(JsonSteps::Shuffle) ? JsonSteps::Shuffle : JsonSteps::Portable;
}

// The steps WriteJsonUtf8 and WriteJsonLatin1 take: the fastest the
// processor has, set before main; until then those every processor has.
JsonSteps fastest = JsonSteps::Portable;
[[maybe_unused]] const bool fastestChosen = (fastest = Fastest(), true);

// By a direct call to the steps of today's processors, a pointer for others.
template <bool Latin1>
char* WriteJsonFastest(char* out, std::string_view in) {
#if defined(JSON_SHUFFLE)
  if (fastest == JsonSteps::ShuffleAvx) [[likely]] return WriteJsonShufflingAvx<Latin1>(out, in);
#endif
  return WriterBy<Latin1>(fastest)(out, in);
}

// Appended to a string: room for the text as it is, and more as escapes
// need it, so that the string is not first filled for the worst case.
template <bool Latin1>
void AppendJson(std::string& out, std::string_view in) {
  const char* p = in.data();
  const char* const end = p + in.size();
  std::size_t used = out.size();
  out.resize(used + in.size() + 2 + Slack);
  out[used++] = '"';
  for (;;) {
    const Cursor got = Escape<Latin1>(p, end, out.data() + used, out.data() + out.size() - 1);
    used = static_cast<std::size_t>(got.out - out.data());
    p = got.in;
    if (p == end) break;
    out.resize(out.size() + 6 * Block + Slack + static_cast<std::size_t>(end - p) / 2);
  }
  out[used++] = '"';
  out.resize(used);
}

}  // namespace

void AppendJsonUtf8(std::string& out, std::string_view utf8) { AppendJson<false>(out, utf8); }
void AppendJsonLatin1(std::string& out, std::string_view bytes) { AppendJson<true>(out, bytes); }
char* WriteJsonUtf8(char* out, std::string_view utf8) { return WriteJsonFastest<false>(out, utf8); }
char* WriteJsonLatin1(char* out, std::string_view bytes) { return WriteJsonFastest<true>(out, bytes); }
char* WriteJsonWithoutShuffle(char* out, std::string_view text, bool latin1) {
  return WriteJsonBy(JsonSteps::Portable, out, text, latin1);
}
bool HasJsonSteps(JsonSteps steps) { return Has(steps); }
char* WriteJsonBy(JsonSteps steps, char* out, std::string_view text, bool latin1) {
  return (latin1 ? WriterBy<true>(steps) : WriterBy<false>(steps))(out, text);
}

std::string JsonUtf8(const std::string& utf8) {
  std::string out;
  AppendJsonUtf8(out, utf8);
  return out;
}

std::string JsonLatin1(const std::string& bytes) {
  std::string out;
  AppendJsonLatin1(out, bytes);
  return out;
}
