// Reading a text stream line by line, in place in the stream's buffer. Each
// plug-in links its own copy of this code, with its own PendingIoError.
//
// The two ways the filters use these operations:
//   read a line:        ReadLine, then SkipLine (the rest of a long line is dropped),
//                       or both at once: ReadWholeLine, or ReadWholeLineInPlace
//   test for the end:   AtEnd
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

#include "textrecord.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The first failure of an operation, 0 while none is pending. While it is not
// 0, operations that read or write characters do nothing.
extern std::uint16_t PendingIoError;

inline constexpr char CtrlZ = 0x1A;

// A length-limited text: a length byte and up to 255 characters.
struct ShortText {
  std::uint8_t Length = 0;
  char Chars[255];
};

// Copies the rest of the current line, at most limit characters, to dest and
// answers how many it copied; consumes neither CR nor Ctrl-Z.
std::size_t ReadChars(TextRecord& stream, char* dest, std::size_t limit);

// Line kinds: a length-limited text of 255, or a NUL-terminated text of
// 8191 characters in an 8192-byte buffer.
inline constexpr std::size_t NulLineCapacity = 8191;
void ReadLine(TextRecord& stream, ShortText& dest);
void ReadLine(TextRecord& stream, char* dest);  // dest holds NulLineCapacity + 1 bytes

// Consumes the rest of the line and its terminator (CR, or CR LF).
void SkipLine(TextRecord& stream);

// ReadLine then SkipLine, in one pass over the line where the buffer holds it.
void ReadWholeLine(TextRecord& stream, ShortText& dest);
// The same, answering whether the line read holds watch or a NUL: what a
// filter looks for in every line, found in the same pass.
bool ReadWholeLine(TextRecord& stream, ShortText& dest, char watch);
// The same without the copy where it can: when the line and its end lie in
// the buffer (the usual line) and the stream has no flush routine, the
// answer points at the line in place, valid until the next operation on the
// stream; else the line is read into dest as above and the answer points at
// dest. Either way it holds the characters the copy would hold.
struct LineInPlace {
  const char* Chars;
  std::uint8_t Length;
  bool Seen;  // the line holds watch or a NUL
};
LineInPlace ReadWholeLineInPlace(TextRecord& stream, ShortText& dest, char watch);
// The same, inline for a caller's loop over lines: the usual line, with at
// least 256 bytes in the buffer after its start, is found here with no call
// and the scan's constants kept in the caller's registers; any other by
// ReadWholeLineInPlace.
inline LineInPlace ReadLineInPlaceInline(TextRecord& stream, ShortText& dest, char watch);
// The same into a NUL-terminated line (NulLineCapacity + 1 bytes), answering
// the number of characters read.
std::size_t ReadWholeLine(TextRecord& stream, char* dest);

// AtEnd where it has to refill the buffer or cannot start.
bool AtEndRefilling(TextRecord& stream, bool answerWhenBlocked);

// True when the data is exhausted or the next byte is Ctrl-Z. When an
// operation cannot start (error pending, stream not open for input) it
// answers answerWhenBlocked: each filter has its own answer. Asked after
// every line, so the usual case (a byte in the buffer) costs no call.
inline bool AtEnd(TextRecord& stream, bool answerWhenBlocked) {
  if (PendingIoError == 0 && stream.Mode == ModeInput && stream.ReadPos < stream.DataEnd &&
      stream.ReadPos < stream.BufferSize)
    return stream.BufferAddr[stream.ReadPos] == CtrlZ;
  return AtEndRefilling(stream, answerWhenBlocked);
}

inline LineInPlace ReadLineInPlaceInline(TextRecord& stream, ShortText& dest, char watch) {
#if defined(__SSE2__)
  // With 256 bytes or more in the buffer, the line's first 255 characters,
  // its end and the byte after a CR are there: sixteen blocks of sixteen at
  // most, all inside the buffer. A line of 255 or more goes the long way.
  constexpr std::size_t Room = 256;
  if (stream.FlushRoutine == nullptr && PendingIoError == 0 && stream.Mode == ModeInput &&
      stream.DataEnd <= stream.BufferSize && stream.ReadPos < stream.DataEnd &&
      static_cast<std::size_t>(stream.DataEnd - stream.ReadPos) > Room) {
    const char* start = stream.BufferAddr + stream.ReadPos;
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i ctrlZ = _mm_set1_epi8(CtrlZ);
    const __m128i watched = _mm_set1_epi8(watch);
    const __m128i nul = _mm_setzero_si128();
    __m128i found = nul;  // watched bytes and NULs of the blocks before the stop's
    for (std::size_t at = 0; at < Room; at += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + at));
      const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(block, watched), _mm_cmpeq_epi8(block, nul));
      const auto stops =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, ctrlZ))));
      if (stops == 0) {
        found = _mm_or_si128(found, hits);
        continue;
      }
      const std::size_t n = at + static_cast<std::size_t>(std::countr_zero(stops));
      if (n >= sizeof dest.Chars) break;
      const unsigned before = (stops & (0u - stops)) - 1;  // the bits below the stop
      const bool seen = (static_cast<unsigned>(_mm_movemask_epi8(found)) |
                         (static_cast<unsigned>(_mm_movemask_epi8(hits)) & before)) != 0;
      std::size_t consumed = n;
      if (start[n] == '\r') consumed += start[n + 1] == '\n' ? 2 : 1;  // Ctrl-Z stays
      stream.ReadPos = static_cast<std::uint16_t>(stream.ReadPos + consumed);
      return {start, static_cast<std::uint8_t>(n), seen};
    }
  }
#endif
  return ReadWholeLineInPlace(stream, dest, watch);
}
