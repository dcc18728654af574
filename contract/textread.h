// Reading a text stream line by line, in place in the stream's buffer. Each
// plug-in links its own copy of this code, with its own PendingIoError.
//
// The two ways the filters use these operations:
//   read a line:        ReadLine, then SkipLine (the rest of a long line is dropped),
//                       or both at once: ReadWholeLine, or ReadWholeLineInPlace
//   test for the end:   AtEnd
#pragma once
#include <cstddef>
#include <cstdint>

#include "textrecord.h"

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
