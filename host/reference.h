// One LOADREF call's outcome as the host keeps it: the record's texts copied
// out of the filter before the next call, and the boxes the call showed.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "refrecord.h"

struct ShownBox {
  std::string caption;
  std::string text;
};

struct Reference {
  std::uint8_t status = LoadNone;
  std::uint8_t kind = KindOther;
  std::vector<std::optional<std::string>> slots;  // slot k at index k - 1
  std::vector<ShownBox> boxes;

  const std::optional<std::string>& Slot(int k) const { return slots[k - 1]; }
};

// A LoadNone that still carries a record: the filter read one and did not
// deliver it. An empty one ends the input (its end, or Stop in a dialog).
inline bool CarriesRecord(const Reference& ref) {
  return ref.status == LoadNone && !ref.slots.empty() && ref.Slot(Authors) && !ref.Slot(Authors)->empty();
}

// Copies the record the filter answered (slotCount text slots).
Reference CopyRecord(const void* record, int slotCount);
// The same into ref, whose slots keep the room they had for the texts of
// the next record (its boxes are left as they are).
void CopyRecord(const void* record, int slotCount, Reference& ref);
