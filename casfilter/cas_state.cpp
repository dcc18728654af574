#include "cas_state.h"

#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "memory.h"

RefRecordOf<CasSlotCount> RefRecord;
platform::ModuleHandle CasInstance = nullptr;

ShortText CurrentLine;
char FieldTag[2];
char DocTypeLetter;
bool Accepted;
bool StopRequested;
bool BuffersAllocated;
bool OutOfMemory;
bool StartLineKept;
const TextRecord* LastInput;

std::uint16_t SlotCount[CasSlotCount];
ShortText SourceText;
char* ScratchText;
bool RecordEnded;
bool Truncated;
bool AccessionTaken;

std::size_t SlotEnd[CasSlotCount];

namespace {

char* SlotText(int slot) { return RefRecord.Slot(slot); }

// How much of a text a slot takes: the text read as a NUL-ended text, so a
// NUL inside it ends what is appended.
std::size_t AppendLength(const char* chars, std::size_t n) {
  const void* nul = std::memchr(chars, '\0', n);
  return nul != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nul) - chars) : n;
}

// Copies src[0, n) to dest[0, n), reading and writing nothing outside
// them: sixteen bytes at a time and the last block ending at the text's end
// (it overlaps bytes already copied), a short text by two overlapping
// pieces, and without SSE2 a longer text by memcpy. A slot's texts are
// short (a line's part), where a call to the library's memcpy costs more
// than the copy; an inline loop of unknown length would become a string
// move, slower still.
void CopyChars(char* dest, const char* src, std::size_t n) {
  if (n >= 16) {
#if defined(__SSE2__)
    const auto copyBlock = [&](std::size_t at) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + at), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at)));
    };
    for (std::size_t at = 0; at + 16 < n; at += 16) copyBlock(at);
    copyBlock(n - 16);
#else
    std::memcpy(dest, src, n);
#endif
    return;
  }
  if (n >= 8) {
    std::uint64_t head, tail;
    std::memcpy(&head, src, 8);
    std::memcpy(&tail, src + n - 8, 8);
    std::memcpy(dest, &head, 8);
    std::memcpy(dest + n - 8, &tail, 8);
  } else if (n >= 4) {
    std::uint32_t head, tail;
    std::memcpy(&head, src, 4);
    std::memcpy(&tail, src + n - 4, 4);
    std::memcpy(dest, &head, 4);
    std::memcpy(dest + n - 4, &tail, 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) dest[i] = src[i];
  }
}

// CopyChars up to a NUL: answers the index of the first NUL among
// src[0, n), or n with none, having copied the characters before it, in
// the same pass as the search (a text's NULs are rare, and a call to
// memchr for a slot's short text costs more than the copy). Writes only
// within dest[0, n); what it writes past the NUL lies past the text's end.
std::size_t CopyCharsToNul(char* dest, const char* src, std::size_t n) {
#if defined(__SSE2__)
  if (n >= 16) {
    const auto copyBlock = [&](std::size_t at) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + at), block);
      return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_setzero_si128())));
    };
    std::size_t at = 0;
    for (; at + 16 < n; at += 16)
      if (const unsigned nuls = copyBlock(at); nuls != 0) return at + static_cast<std::size_t>(std::countr_zero(nuls));
    // The last block overlaps characters already seen, which hold no NUL.
    const unsigned nuls = copyBlock(n - 16);
    return nuls != 0 ? n - 16 + static_cast<std::size_t>(std::countr_zero(nuls)) : n;
  }
#endif
  if (std::endian::native == std::endian::little && n < 16) {
    // (x - 0x01..) & ~x & 0x80.. marks the lowest zero byte of x exactly.
    const auto firstZero = [](auto word) {
      using Word = decltype(word);
      constexpr Word Ones = static_cast<Word>(0x0101010101010101u);
      constexpr Word Highs = static_cast<Word>(0x8080808080808080u);
      const Word marks = static_cast<Word>((word - Ones) & ~word & Highs);
      return marks != 0 ? static_cast<std::size_t>(std::countr_zero(marks)) / 8 : sizeof word;
    };
    // Two overlapping words: the second's first zero, where the first has
    // none, stands past the first's bytes.
    const auto copyWords = [&](auto head, auto tail) {
      constexpr std::size_t w = sizeof head;
      std::memcpy(&head, src, w);
      std::memcpy(&tail, src + n - w, w);
      std::memcpy(dest, &head, w);
      std::memcpy(dest + n - w, &tail, w);
      const std::size_t k = firstZero(head);
      return k < w ? k : n - w + firstZero(tail);
    };
    if (n >= 8) return copyWords(std::uint64_t{}, std::uint64_t{});
    if (n >= 4) return copyWords(std::uint32_t{}, std::uint32_t{});
    std::size_t i = 0;
    for (; i < n && src[i] != '\0'; ++i) dest[i] = src[i];
    return i;
  }
  const std::size_t k = AppendLength(src, n);
  CopyChars(dest, src, k);
  return k;
}

}  // namespace

void AllocateBuffers() {
  if (BuffersAllocated) return;
  for (int k = 1; k <= CasSlotCount; ++k) {
    char* buffer = static_cast<char*>(GetMem(SlotBufferSize[k - 1]));
    if (buffer != nullptr) buffer[0] = '\0';
    RefRecord.SetSlot(k, buffer);
  }
  ScratchText = static_cast<char*>(GetMem(ScratchSize));
  if (ScratchText != nullptr) ScratchText[0] = '\0';
  BuffersAllocated = true;
}

void ClearRecord() {
  for (int k = 1; k <= CasSlotCount; ++k) {
    if (SlotText(k) != nullptr) SlotText(k)[0] = '\0';
    SlotEnd[k - 1] = 0;
    SlotCount[k - 1] = 0;
  }
  if (ScratchText != nullptr) ScratchText[0] = '\0';
  SourceText.Length = 0;
  RecordEnded = false;
  Truncated = false;
  AccessionTaken = false;
}

void ReleaseBuffers() {
  if (!BuffersAllocated) return;
  for (int k = 1; k <= CasSlotCount; ++k) {
    FreeMem(SlotText(k), SlotBufferSize[k - 1]);
    RefRecord.SetSlot(k, nullptr);
  }
  FreeMem(ScratchText, ScratchSize);
  ScratchText = nullptr;
  BuffersAllocated = false;
}

void ResetCasState() {
  std::memset(&RefRecord, 0, sizeof RefRecord);
  CurrentLine.Length = 0;
  FieldTag[0] = FieldTag[1] = '\0';
  DocTypeLetter = '\0';
  Accepted = false;
  StopRequested = false;
  BuffersAllocated = false;
  OutOfMemory = false;
  StartLineKept = false;
  LastInput = nullptr;
  ScratchText = nullptr;
  std::memset(SlotCount, 0, sizeof SlotCount);
  std::memset(SlotEnd, 0, sizeof SlotEnd);
  SourceText.Length = 0;
  RecordEnded = false;
  Truncated = false;
  AccessionTaken = false;
}

void AppendCharsToSlot(int slot, const char* chars, std::size_t n) {
  char* end = SlotText(slot) + SlotEnd[slot - 1];
  CopyChars(end, chars, n);
  end[n] = '\0';
  SlotEnd[slot - 1] += n;
}

void AppendTextToSlot(int slot, const char* chars, std::size_t n) {
  char* end = SlotText(slot) + SlotEnd[slot - 1];
  n = CopyCharsToNul(end, chars, n);
  end[n] = '\0';
  SlotEnd[slot - 1] += n;
}

void SetSlotText(int slot, const char* chars, std::size_t n) {
  SlotEnd[slot - 1] = 0;
  AppendTextToSlot(slot, chars, n);
}

void PrependLineToSlot(int slot, const char* chars, std::size_t n) {
  n = AppendLength(chars, n);
  char* target = SlotText(slot);
  std::memmove(target + n + 2, target, SlotEnd[slot - 1] + 1);
  std::memcpy(target, chars, n);
  target[n] = '\r';
  target[n + 1] = '\n';
  SlotEnd[slot - 1] += n + 2;
}
