#include "textread.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

std::uint16_t PendingIoError = 0;

namespace {

// An operation may start only with no failure pending and the stream open for
// reading; a stream in another mode makes 104 pending.
bool CanRead(TextRecord& stream) {
  if (PendingIoError != 0) return false;
  if (stream.Mode != ModeInput) {
    PendingIoError = 104;
    return false;
  }
  return true;
}

// Bytes left in the buffer; a position past the end counts as none.
std::size_t Available(const TextRecord& stream) {
  const std::size_t end = stream.DataEnd <= stream.BufferSize ? stream.DataEnd : stream.BufferSize;
  return stream.ReadPos < end ? end - stream.ReadPos : 0;
}

// Makes the next byte available, refilling the buffer when it is used up;
// false when the data is exhausted.
bool NextByteReady(TextRecord& stream) {
  if (Available(stream) > 0) return true;
  if (stream.TransferRoutine == nullptr) return false;
  const std::uint16_t result = stream.TransferRoutine(&stream);
  if (result != 0 && PendingIoError == 0) PendingIoError = result;
  return Available(stream) > 0;
}

// True when a byte of the word is below 0x20, as CR and Ctrl-Z are: the
// cheap test that lets most words of text through untouched.
bool HasControlByte(std::uint64_t word) {
  constexpr std::uint64_t Ones = 0x0101010101010101u;
  constexpr std::uint64_t Highs = 0x8080808080808080u;
  return ((word - Ones * 0x20) & ~word & Highs) != 0;
}

// Marks the bytes of a word of eight that are CR or Ctrl-Z: a byte equal to
// the stop character becomes zero under the XOR, and (x - 0x01..) & ~x &
// 0x80.. marks the lowest zero byte of x exactly (marks above it may be
// false, and are never used).
std::uint64_t StopMarks(std::uint64_t word) {
  constexpr std::uint64_t Ones = 0x0101010101010101u;
  constexpr std::uint64_t Highs = 0x8080808080808080u;
  const std::uint64_t cr = word ^ (Ones * '\r');
  const std::uint64_t ctrlZ = word ^ (Ones * CtrlZ);
  return (((cr - Ones) & ~cr) | ((ctrlZ - Ones) & ~ctrlZ)) & Highs;
}

#if defined(__SSE2__)
// The index of the first CR or Ctrl-Z in text[0, n), n >= 16, or n: sixteen
// bytes at a time, and the last few by one more load that ends at text[n-1]
// (it overlaps bytes already seen, which hold no stop).
std::size_t FindLineStopWide(const char* text, std::size_t n) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i ctrlZ = _mm_set1_epi8(CtrlZ);
  const auto stops = [&](std::size_t at) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, ctrlZ))));
  };
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16)
    if (const unsigned marks = stops(i); marks != 0) return i + static_cast<std::size_t>(std::countr_zero(marks));
  if (i == n) return n;
  if (const unsigned marks = stops(n - 16); marks != 0) return n - 16 + static_cast<std::size_t>(std::countr_zero(marks));
  return n;
}
#endif

// The index of the first CR or Ctrl-Z in text[0, n), or n when there is
// none: sixteen or eight bytes at a time, then the last few one by one.
std::size_t FindLineStop(const char* text, std::size_t n) {
  if (n == 0 || text[0] == '\r' || text[0] == CtrlZ) return 0;  // SkipLine after ReadLine
#if defined(__SSE2__)
  if (n >= 16) return FindLineStopWide(text, n);
#endif
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= n; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, text + i, sizeof word);
      if (!HasControlByte(word)) continue;  // the usual word of text: no byte below 0x20
      if (const std::uint64_t marks = StopMarks(word); marks != 0)
        return i + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
    }
  }
  while (i < n && text[i] != '\r' && text[i] != CtrlZ) ++i;
  return i;
}

// Whether text[0, n) holds c or a NUL.
bool HoldsCharOrNul(const char* text, std::size_t n, char c) {
  return std::memchr(text, c, n) != nullptr || std::memchr(text, '\0', n) != nullptr;
}

#if defined(__SSE2__)
// ScanToLineStop for n >= 16, sixteen bytes at a time with one branch a
// block, on its stops: the watched bytes and NULs of the blocks before the
// stop's are gathered in a register and counted once, with those of the
// stop's block that stand before the stop. The last few bytes are read by
// one more block that ends at text[n - 1]; it overlaps bytes already seen,
// which hold no stop.
std::size_t ScanToLineStopWide(const char* text, std::size_t n, char watch, bool& seen) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i ctrlZ = _mm_set1_epi8(CtrlZ);
  const __m128i watched = _mm_set1_epi8(watch);
  const __m128i nul = _mm_setzero_si128();
  const auto either = [](__m128i block, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_cmpeq_epi8(block, a), _mm_cmpeq_epi8(block, b));
  };
  __m128i found = _mm_setzero_si128();  // watched bytes and NULs of the blocks without a stop
  __m128i block;
  unsigned stops = 0;
  std::size_t at = 0;
  for (; at + 16 <= n; at += 16) {
    block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    if ((stops = static_cast<unsigned>(_mm_movemask_epi8(either(block, cr, ctrlZ)))) != 0) break;
    found = _mm_or_si128(found, either(block, watched, nul));
  }
  if (stops == 0 && at < n) {
    at = n - 16;
    block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    stops = static_cast<unsigned>(_mm_movemask_epi8(either(block, cr, ctrlZ)));
  }
  unsigned last = 0;  // of the block that holds the stop, or the overlapping last one, before the stop
  if (at < n) last = static_cast<unsigned>(_mm_movemask_epi8(either(block, watched, nul))) & ((stops & -stops) - 1);
  seen = (static_cast<unsigned>(_mm_movemask_epi8(found)) | last) != 0;
  return stops != 0 ? at + static_cast<std::size_t>(std::countr_zero(stops)) : n;
}
#endif

// The index of the first CR or Ctrl-Z in text[0, n), or n when there is
// none, and seen set to whether the bytes before it hold watch or a NUL: in
// one pass where SSE2 is there, reading only text[0, n).
std::size_t ScanToLineStop(const char* text, std::size_t n, char watch, bool& seen) {
#if defined(__SSE2__)
  if (n >= 16) return ScanToLineStopWide(text, n, watch, seen);
#endif
  const std::size_t k = FindLineStop(text, n);
  seen = HoldsCharOrNul(text, k, watch);
  return k;
}

// Copies text[0, k) to dest and answers k, the index of the first CR or
// Ctrl-Z in text[0, n) (n when there is none), and sets seen to whether the
// copy holds watch or a NUL, in the same pass as the search where SSE2 is
// there: each block of sixteen without a stop is stored whole, the bytes
// before the stop by the block that ends there. Writes only dest[0, k).
std::size_t CopyToLineStop(const char* text, std::size_t n, char* dest, char watch, bool& seen) {
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i ctrlZ = _mm_set1_epi8(CtrlZ);
    const __m128i watched = _mm_set1_epi8(watch);
    const auto bits = [](__m128i block, __m128i a, __m128i b) {
      return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, a), _mm_cmpeq_epi8(block, b))));
    };
    std::size_t i = 0;
    unsigned marks = 0;
    unsigned seenBits = 0;  // of the blocks before the stop's
    __m128i last{};
    for (; i + 16 <= n; i += 16) {
      last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
      if ((marks = bits(last, cr, ctrlZ)) != 0) break;
      seenBits |= bits(last, watched, _mm_setzero_si128());
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), last);
    }
    std::size_t from = i;  // where the block that holds the stop starts
    if (marks == 0 && i < n) {  // the last few: one more block that ends at text[n - 1]
      from = n - 16;
      last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from));
      marks = bits(last, cr, ctrlZ);
    }
    const std::size_t k = marks != 0 ? from + static_cast<std::size_t>(std::countr_zero(marks)) : n;
    if (from < n) {  // the last block's bytes before the stop
      const unsigned before = marks != 0 ? (1u << std::countr_zero(marks)) - 1 : 0xFFFFu;
      seenBits |= bits(last, watched, _mm_setzero_si128()) & before;
    }
    seen = seenBits != 0;
    if (k >= 16) {  // the rest by the sixteen bytes that end at the stop
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + k - 16),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + k - 16)));
    } else {
      for (; i < k; ++i) dest[i] = text[i];
    }
    return k;
  }
#endif
  const std::size_t k = FindLineStop(text, n);
  std::memcpy(dest, text, k);
  seen = HoldsCharOrNul(text, k, watch);
  return k;
}

// Calls the stream's flush routine, as every whole-line operation ends.
void Flush(TextRecord& stream) {
  if (stream.FlushRoutine != nullptr && PendingIoError == 0) {
    const std::uint16_t result = stream.FlushRoutine(&stream);
    if (result != 0) PendingIoError = result;
  }
}

}  // namespace

std::size_t ReadChars(TextRecord& stream, char* dest, std::size_t limit) {
  if (!CanRead(stream)) return 0;
  std::size_t copied = 0;
  while (copied < limit && NextByteReady(stream)) {
    const char* start = stream.BufferAddr + stream.ReadPos;
    const std::size_t span = std::min(Available(stream), limit - copied);
    const std::size_t n = FindLineStop(start, span);
    std::memcpy(dest + copied, start, n);
    copied += n;
    stream.ReadPos = static_cast<std::uint16_t>(stream.ReadPos + n);
    if (n < span) break;  // at a line end or Ctrl-Z
  }
  return copied;
}

void ReadLine(TextRecord& stream, ShortText& dest) {
  dest.Length = static_cast<std::uint8_t>(ReadChars(stream, dest.Chars, sizeof dest.Chars));
}

void ReadLine(TextRecord& stream, char* dest) {
  dest[ReadChars(stream, dest, NulLineCapacity)] = '\0';
}

void SkipLine(TextRecord& stream) {
  if (!CanRead(stream)) return;
  while (NextByteReady(stream)) {
    const char* start = stream.BufferAddr + stream.ReadPos;
    const std::size_t span = Available(stream);
    const std::size_t n = FindLineStop(start, span);
    stream.ReadPos = static_cast<std::uint16_t>(stream.ReadPos + n);
    if (n == span) continue;        // the line goes on in the next block
    if (start[n] == CtrlZ) break;   // the end of the data: not consumed
    ++stream.ReadPos;               // the CR
    if (NextByteReady(stream) && stream.BufferAddr[stream.ReadPos] == '\n') ++stream.ReadPos;
    break;
  }
  Flush(stream);
}

namespace {

// ReadLine then SkipLine into dest[0, capacity): answers the line's length
// and sets seen to whether it holds watch or a NUL.
std::size_t ReadWholeLineInto(TextRecord& stream, char* dest, std::size_t capacity, char watch, bool& seen) {
  // The usual line: it and its line end lie in the buffer, and the byte after
  // a CR is there too, so neither operation would refill the buffer. Else
  // the two operations start again; what was copied they copy again.
  const std::size_t available = Available(stream);
  if (PendingIoError == 0 && stream.Mode == ModeInput && available > 0) {
    const char* start = stream.BufferAddr + stream.ReadPos;
    const std::size_t span = std::min(available, capacity);
    const std::size_t n = CopyToLineStop(start, span, dest, watch, seen);
    if (n < span && (start[n] == CtrlZ || n + 1 < available)) {
      std::size_t consumed = n;
      if (start[n] == '\r') consumed += start[n + 1] == '\n' ? 2 : 1;  // Ctrl-Z stays
      stream.ReadPos = static_cast<std::uint16_t>(stream.ReadPos + consumed);
      Flush(stream);
      return n;
    }
  }
  const std::size_t n = ReadChars(stream, dest, capacity);
  SkipLine(stream);
  seen = HoldsCharOrNul(dest, n, watch);
  return n;
}

}  // namespace

bool ReadWholeLine(TextRecord& stream, ShortText& dest, char watch) {
  bool seen = false;
  dest.Length = static_cast<std::uint8_t>(ReadWholeLineInto(stream, dest.Chars, sizeof dest.Chars, watch, seen));
  return seen;
}

void ReadWholeLine(TextRecord& stream, ShortText& dest) { ReadWholeLine(stream, dest, '\0'); }

std::size_t ReadWholeLine(TextRecord& stream, char* dest) {
  bool seen = false;
  const std::size_t n = ReadWholeLineInto(stream, dest, NulLineCapacity, '\0', seen);
  dest[n] = '\0';
  return n;
}

namespace {

// The copy for ReadWholeLineInPlace, kept out of its way: it is rare.
[[gnu::noinline]] LineInPlace CopiedLine(TextRecord& stream, ShortText& dest, char watch) {
  const bool seen = ReadWholeLine(stream, dest, watch);
  return {dest.Chars, dest.Length, seen};
}

}  // namespace

LineInPlace ReadWholeLineInPlace(TextRecord& stream, ShortText& dest, char watch) {
  // The line that ReadWholeLineInto would take in one pass, left where it
  // is. A flush routine might change the buffer; with one, it is copied.
  if (stream.FlushRoutine == nullptr && PendingIoError == 0 && stream.Mode == ModeInput && Available(stream) > 0) {
    const char* start = stream.BufferAddr + stream.ReadPos;
    const std::size_t available = Available(stream);
    const std::size_t span = std::min(available, sizeof dest.Chars);
    bool seen = false;
    const std::size_t n = ScanToLineStop(start, span, watch, seen);
    if (n < span && (start[n] == CtrlZ || n + 1 < available)) {
      std::size_t consumed = n;
      if (start[n] == '\r') consumed += start[n + 1] == '\n' ? 2 : 1;  // Ctrl-Z stays
      stream.ReadPos = static_cast<std::uint16_t>(stream.ReadPos + consumed);
      return {start, static_cast<std::uint8_t>(n), seen};
    }
  }
  return CopiedLine(stream, dest, watch);
}

LineInPlace ReadWholeLineCopying(TextRecord& stream, char watch, std::size_t skip, char* copy) {
  const std::size_t available = Available(stream);
  const std::size_t span = std::min(available, sizeof(ShortText::Chars));
  if (stream.FlushRoutine != nullptr || PendingIoError != 0 || stream.Mode != ModeInput || span <= skip)
    return {nullptr, 0, false};
  const char* start = stream.BufferAddr + stream.ReadPos;
  bool seen = false;
  for (std::size_t i = 0; i < skip; ++i) {
    if (start[i] == '\r' || start[i] == CtrlZ) return {nullptr, 0, false};
    seen |= start[i] == watch || start[i] == '\0';
  }
  // Found, then copied: the one-pass copy stays ReadWholeLine's alone, to
  // be inlined there.
  const std::size_t n = skip + FindLineStop(start + skip, span - skip);
  if (n == span || (start[n] != CtrlZ && n + 1 >= available)) return {nullptr, 0, false};
  std::memcpy(copy, start + skip, n - skip);
  const bool seenAfter = HoldsCharOrNul(start + skip, n - skip, watch);
  std::size_t consumed = n;
  if (start[n] == '\r') consumed += start[n + 1] == '\n' ? 2 : 1;  // Ctrl-Z stays
  stream.ReadPos = static_cast<std::uint16_t>(stream.ReadPos + consumed);
  return {start, static_cast<std::uint8_t>(n), seen || seenAfter};
}

bool AtEndRefilling(TextRecord& stream, bool answerWhenBlocked) {
  if (!CanRead(stream)) return answerWhenBlocked;
  return !NextByteReady(stream) || stream.BufferAddr[stream.ReadPos] == CtrlZ;
}
