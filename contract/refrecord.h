// The record LOADREF hands back: a status byte, a kind byte, then the text
// slots. Packed, so that slot k lies at 2 + sizeof(void*) * (k - 1).
#pragma once
#include <cstddef>
#include <cstdint>

// LoadStatus values.
inline constexpr std::uint8_t LoadMore = 0;  // a reference; call again
inline constexpr std::uint8_t LoadLast = 1;  // a reference; the input is at its end
inline constexpr std::uint8_t LoadNone = 2;  // no reference in this call

// RefKind values.
inline constexpr std::uint8_t KindArticle = 0;
inline constexpr std::uint8_t KindBook = 1;
inline constexpr std::uint8_t KindOther = 2;

// Slot numbers (1-based, as the host and the filters speak of them).
enum SlotNumber : int {
  Authors = 1,
  Year,
  Title,
  Journal,
  Volume,
  Issue,
  Pages,
  Abstract,
  Keywords,
  Reserved10,
  Address,
  Editors,  // the CAS filter's editors; the BIDS (ISI) filter's DocumentType
  Reserved13,
};

// Slot 12 as the BIDS (ISI) filter fills it: the record's document type.
inline constexpr SlotNumber DocumentType = Editors;

template <int SlotCount>
struct [[gnu::packed]] RefRecordOf {
  std::uint8_t LoadStatus;
  std::uint8_t RefKind;
  char* Slots[SlotCount];

  // Slots are read and written by value: a packed member cannot be bound
  // to a reference.
  char* Slot(int k) const { return Slots[k - 1]; }
  void SetSlot(int k, char* text) { Slots[k - 1] = text; }
};

inline constexpr int CasSlotCount = 13;
inline constexpr int IsiSlotCount = 12;

static_assert(offsetof(RefRecordOf<CasSlotCount>, LoadStatus) == 0);
static_assert(offsetof(RefRecordOf<CasSlotCount>, RefKind) == 1);
static_assert(offsetof(RefRecordOf<CasSlotCount>, Slots) == 2);
static_assert(sizeof(RefRecordOf<CasSlotCount>) == 2 + sizeof(void*) * CasSlotCount);
static_assert(sizeof(RefRecordOf<IsiSlotCount>) == 2 + sizeof(void*) * IsiSlotCount);
