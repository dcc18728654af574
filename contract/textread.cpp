#include "textread.h"

#include <algorithm>
#include <cstring>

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

}  // namespace

std::size_t ReadChars(TextRecord& stream, char* dest, std::size_t limit) {
  if (!CanRead(stream)) return 0;
  std::size_t copied = 0;
  while (copied < limit && NextByteReady(stream)) {
    const char* start = stream.BufferAddr + stream.ReadPos;
    const std::size_t span = std::min(Available(stream), limit - copied);
    std::size_t n = 0;
    while (n < span && start[n] != '\r' && start[n] != CtrlZ) ++n;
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
    std::size_t n = 0;
    while (n < span && start[n] != '\r' && start[n] != CtrlZ) ++n;
    stream.ReadPos = static_cast<std::uint16_t>(stream.ReadPos + n);
    if (n == span) continue;        // the line goes on in the next block
    if (start[n] == CtrlZ) break;   // the end of the data: not consumed
    ++stream.ReadPos;               // the CR
    if (NextByteReady(stream) && stream.BufferAddr[stream.ReadPos] == '\n') ++stream.ReadPos;
    break;
  }
  if (stream.FlushRoutine != nullptr && PendingIoError == 0) {
    const std::uint16_t result = stream.FlushRoutine(&stream);
    if (result != 0) PendingIoError = result;
  }
}

bool AtEnd(TextRecord& stream, bool answerWhenBlocked) {
  if (!CanRead(stream)) return answerWhenBlocked;
  return !NextByteReady(stream) || stream.BufferAddr[stream.ReadPos] == CtrlZ;
}
