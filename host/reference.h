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

// Copies the record the filter answered (slotCount text slots).
Reference CopyRecord(const void* record, int slotCount);
