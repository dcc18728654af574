#include "reference.h"

#include <cstring>

#include "refrecord.h"

Reference CopyRecord(const void* record, int slotCount) {
  Reference ref;
  const auto* bytes = static_cast<const unsigned char*>(record);
  ref.status = bytes[0];
  ref.kind = bytes[1];
  ref.slots.resize(static_cast<std::size_t>(slotCount));
  for (int k = 1; k <= slotCount; ++k) {
    const char* text;
    std::memcpy(&text, bytes + 2 + sizeof(char*) * static_cast<std::size_t>(k - 1), sizeof text);
    if (text != nullptr) ref.slots[static_cast<std::size_t>(k - 1)] = std::string(text);
  }
  return ref;
}
