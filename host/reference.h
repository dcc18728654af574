// One LOADREF call's outcome as the host keeps it: the record's texts copied
// out of the filter before the next call, and the boxes the call showed.
#pragma once
#include <cstdint>
#include <cstring>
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

// The record the filter answered, read where the filter keeps it: its texts
// are valid only until the filter's next LOADREF call.
class RecordView {
 public:
  RecordView(const void* record, int slotCount)
      : bytes_(static_cast<const unsigned char*>(record)), slotCount_(slotCount) {}

  std::uint8_t Status() const { return bytes_[0]; }
  std::uint8_t Kind() const { return bytes_[1]; }
  int SlotCount() const { return slotCount_; }
  // Slot k's NUL-terminated text; null where it has none.
  const char* Slot(int k) const {
    const char* text;
    std::memcpy(&text, bytes_ + 2 + sizeof text * static_cast<std::size_t>(k - 1), sizeof text);
    return text;
  }

 private:
  const unsigned char* bytes_;
  int slotCount_;
};

// A LoadNone that still carries a record: the filter read one and did not
// deliver it. An empty one ends the input (its end, or Stop in a dialog).
inline bool CarriesRecord(const Reference& ref) {
  return ref.status == LoadNone && !ref.slots.empty() && ref.Slot(Authors) && !ref.Slot(Authors)->empty();
}
inline bool CarriesRecord(const RecordView& record) {
  return record.Status() == LoadNone && record.SlotCount() >= Authors && record.Slot(Authors) != nullptr &&
         record.Slot(Authors)[0] != '\0';
}

// Copies the record the filter answered (slotCount text slots).
Reference CopyRecord(const void* record, int slotCount);
// The same into ref, whose slots keep the room they had for the texts of
// the next record (its boxes are left as they are).
void CopyRecord(const void* record, int slotCount, Reference& ref);
void CopyRecord(const RecordView& record, Reference& ref);
