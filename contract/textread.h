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
  // Known to be more input after the line: its next byte is in the buffer
  // and is no Ctrl-Z, so AtEnd would answer false. False where not known.
  bool MoreAhead = false;
};
LineInPlace ReadWholeLineInPlace(TextRecord& stream, ShortText& dest, char watch);
// The same, inline for a caller's loop over lines: the usual line, with
// more than 256 bytes in the buffer after its start, is found here with no call
// and the scan's constants kept in the caller's registers; any other by
// ReadWholeLineInPlace.
inline LineInPlace ReadLineInPlaceInline(TextRecord& stream, ShortText& dest, char watch);
// ReadWholeLineInPlace's usual case, copying as it reads: when more than
// 256 + skip bytes from the line's start on lie in the buffer, the stream has no
// flush routine, and the line is shorter than 255 characters with no CR or
// Ctrl-Z among its first skip (below 16), the line is answered in place as
// ReadWholeLineInPlace answers it, and its characters from the (skip + 1)-th
// on are copied to copy, which has room for 256 bytes and gets bytes after
// the line's as well. Else nothing is consumed or answered (Chars null),
// and copy may have been written. Inline where the target has SSE2; the
// portable form, ReadWholeLineCopying, takes the line wherever it and its
// end lie in the buffer, and writes no more of copy than the line's
// characters.
inline LineInPlace ReadLineCopyingInline(TextRecord& stream, char watch, std::size_t skip, char* copy);
LineInPlace ReadWholeLineCopying(TextRecord& stream, char watch, std::size_t skip, char* copy);
// The same into a NUL-terminated line (NulLineCapacity + 1 bytes), answering
// the number of characters read.
std::size_t ReadWholeLine(TextRecord& stream, char* dest);

// The next n bytes where the buffer holds them, else null: a look ahead
// that consumes nothing and may see a line end or Ctrl-Z among them.
inline const char* BufferedBytes(const TextRecord& stream, std::size_t n) {
  return stream.ReadPos < stream.DataEnd && stream.DataEnd <= stream.BufferSize &&
                 static_cast<std::size_t>(stream.DataEnd - stream.ReadPos) >= n
             ? stream.BufferAddr + stream.ReadPos
             : nullptr;
}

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

#if defined(__SSE2__)
// The bytes of a block that a line scan must look at closely: the control
// bytes (CR, Ctrl-Z and NUL among them: a byte is one when min(byte, 0x1F)
// is itself) and the watched ones. A block of text has none but at its
// line's end, so the usual block costs one test instead of four.
inline unsigned NotableBytes(__m128i block, __m128i watched) {
  const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(0x1F)), block);
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, _mm_cmpeq_epi8(block, watched))));
}

// The scan of the two inline reads below. With more than 256 + skip bytes
// in the buffer after the line's start, the line's first 255 characters,
// its end and the byte after a CR are there: the scan reads sixteen blocks
// of sixteen at most from the skip-th byte on, all inside the buffer, and
// (Copying) stores each block it reads to copy, whole. The first skip bytes
// are looked at by one block of sixteen. A line of 255 or more, and one
// with a CR or Ctrl-Z among its first skip bytes, is not taken (Chars null,
// nothing consumed). Only a block with a notable byte is asked for its
// stops and its watched bytes and NULs.
template <bool Copying>
inline LineInPlace ScanBufferedLine(TextRecord& stream, char watch, std::size_t skip, char* copy) {
  constexpr std::size_t Room = 256;
  if (stream.FlushRoutine != nullptr || PendingIoError != 0 || stream.Mode != ModeInput ||
      stream.DataEnd > stream.BufferSize || stream.ReadPos >= stream.DataEnd ||
      static_cast<std::size_t>(stream.DataEnd - stream.ReadPos) <= Room + skip)
    return {nullptr, 0, false};
  const char* start = stream.BufferAddr + stream.ReadPos;
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i ctrlZ = _mm_set1_epi8(CtrlZ);
  const __m128i watched = _mm_set1_epi8(watch);
  const __m128i nul = _mm_setzero_si128();
  const auto stopsOf = [&](__m128i block) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, ctrlZ))));
  };
  const auto hitsOf = [&](__m128i block) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, watched), _mm_cmpeq_epi8(block, nul))));
  };
  unsigned found = 0;  // watched bytes and NULs seen before the stop's block (not by place)
  if constexpr (Copying) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start));
    const unsigned skipped = (1u << skip) - 1;
    if ((NotableBytes(first, watched) & skipped) != 0) {
      if ((stopsOf(first) & skipped) != 0) return {nullptr, 0, false};
      found = hitsOf(first) & skipped;
    }
  }
  const char* text = start + skip;
  // Unrolled: each block's test is then its own branch, and the usual line
  // (under 80 characters) costs no loop counting.
#pragma GCC unroll 16
  for (std::size_t at = 0; at < Room; at += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    if constexpr (Copying) _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + at), block);
    if (NotableBytes(block, watched) == 0) continue;
    const unsigned hits = hitsOf(block);
    const unsigned stops = stopsOf(block);
    if (stops == 0) {
      found |= hits;
      continue;
    }
    const std::size_t n = skip + at + static_cast<std::size_t>(std::countr_zero(stops));
    if (n >= sizeof(ShortText::Chars)) break;
    const unsigned before = (stops & (0u - stops)) - 1;  // the bits below the stop
    const bool seen = (found | (hits & before)) != 0;
    std::size_t consumed = n;
    if (start[n] == '\r') consumed += start[n + 1] == '\n' ? 2 : 1;  // Ctrl-Z stays
    stream.ReadPos = static_cast<std::uint16_t>(stream.ReadPos + consumed);
    // What follows the line is in the buffer too (consumed <= 256).
    return {start, static_cast<std::uint8_t>(n), seen, start[consumed] != CtrlZ};
  }
  return {nullptr, 0, false};
}
#endif

inline LineInPlace ReadLineInPlaceInline(TextRecord& stream, ShortText& dest, char watch) {
#if defined(__SSE2__)
  if (const LineInPlace line = ScanBufferedLine<false>(stream, watch, 0, nullptr); line.Chars != nullptr) return line;
#endif
  return ReadWholeLineInPlace(stream, dest, watch);
}

inline LineInPlace ReadLineCopyingInline(TextRecord& stream, char watch, std::size_t skip, char* copy) {
#if defined(__SSE2__)
  return ScanBufferedLine<true>(stream, watch, skip, copy);
#else
  return ReadWholeLineCopying(stream, watch, skip, copy);
#endif
}
