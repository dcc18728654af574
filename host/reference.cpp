#include "reference.h"

#include <cstring>

#include "refrecord.h"

Reference CopyRecord(const void* record, int slotCount) {
  Reference ref;
  CopyRecord(record, slotCount, ref);
  return ref;
}

void CopyRecord(const void* record, int slotCount, Reference& ref) {
  const auto* bytes = static_cast<const unsigned char*>(record);
  ref.status = bytes[0];
  ref.kind = bytes[1];
  ref.slots.resize(static_cast<std::size_t>(slotCount));
  for (int k = 1; k <= slotCount; ++k) {
    const char* text;
    std::memcpy(&text, bytes + 2 + sizeof(char*) * static_cast<std::size_t>(k - 1), sizeof text);
    std::optional<std::string>& slot = ref.slots[static_cast<std::size_t>(k - 1)];
    if (text == nullptr) {
      slot.reset();
    } else if (slot) {
      slot->assign(text);  // within the room the slot already has, mostly
    } else {
      slot.emplace(text);
    }
  }
}
