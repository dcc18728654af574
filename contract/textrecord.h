// The host's text stream as the filters read it in place, and the filters' own
// text files. Field order and widths are those of the 16-bit record; the
// addresses are native pointers.
#pragma once
#include <cstddef>
#include <cstdint>

struct TextRecord;

// Open, transfer, flush and close routines: 0 for success, else an error code.
extern "C" {
typedef std::uint16_t (*TextRoutine)(TextRecord* record);
}

// Mode values.
inline constexpr std::uint16_t ModeClosed = 0xD7B0;
inline constexpr std::uint16_t ModeInput = 0xD7B1;
inline constexpr std::uint16_t ModeOutput = 0xD7B2;
inline constexpr std::uint16_t ModeInOut = 0xD7B3;

inline constexpr std::size_t TextFileNameSize = 80;
inline constexpr std::size_t InlineBufferSize = 128;

struct [[gnu::packed]] TextRecord {
  std::uint16_t Handle;      // the opener's file handle
  std::uint16_t Mode;
  std::uint16_t BufferSize;  // bytes at BufferAddr
  std::uint16_t Reserved;
  std::uint16_t ReadPos;     // next byte to read (writing: next free byte)
  std::uint16_t DataEnd;     // valid bytes in the buffer
  char* BufferAddr;
  TextRoutine OpenRoutine;
  TextRoutine TransferRoutine;  // refills (reading) or empties (writing) the buffer
  TextRoutine FlushRoutine;     // after each whole-line operation; may be null
  TextRoutine CloseRoutine;
  std::uint8_t UserArea[16];    // free for the opener
  char FileName[TextFileNameSize];
  char InlineBuffer[InlineBufferSize];
};

static_assert(offsetof(TextRecord, Mode) == 2);
static_assert(offsetof(TextRecord, ReadPos) == 8);
static_assert(offsetof(TextRecord, DataEnd) == 10);
static_assert(offsetof(TextRecord, BufferAddr) == 12);
static_assert(offsetof(TextRecord, OpenRoutine) == 12 + sizeof(void*));
static_assert(offsetof(TextRecord, UserArea) == 12 + 5 * sizeof(void*));
static_assert(sizeof(TextRecord) == 12 + 5 * sizeof(void*) + 16 + 80 + 128);
