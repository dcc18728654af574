/*
 * Turns a filter's record into owned strings; two overloads wrap the pointer and slot count in a
 * RecordView, and the last one does the copying.
 */
#include "reference.h"

Reference CopyRecord(const void* record, int slotCount) {
  Reference ref;
  CopyRecord(record, slotCount, ref);
  return ref;
}

void CopyRecord(const void* record, int slotCount, Reference& ref) { CopyRecord(RecordView(record, slotCount), ref); }

void CopyRecord(const RecordView& record, Reference& ref) {
  ref.status = record.Status();
  ref.kind = record.Kind();
  ref.slots.resize(static_cast<std::size_t>(record.SlotCount()));
  for (int k = 1; k <= record.SlotCount(); ++k) {
    const char* text = record.Slot(k);
    std::optional<std::string>& slot = ref.slots[static_cast<std::size_t>(k - 1)];
    if (text == nullptr) {
      // Null stays distinct from an empty text, which is stored as "".
      slot.reset();
    } else if (slot) {
      slot->assign(text);  // within the room the slot already has, mostly
    } else {
      slot.emplace(text);
    }
  }
}
