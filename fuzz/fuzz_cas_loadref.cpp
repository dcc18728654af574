// The Chemical Abstracts filter over a whole input, under every options word:
// the first byte is the word (its five bits and some higher ones), the second
// the refill block size (RefillBlock), the next two the answers of the
// selective-import dialog and of any box (two bits each, as keys of the
// scripted front end, then Enter), the rest the input. Every call must end,
// no slot may pass its limit, and unloading must give every block back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cas_casemap.h"
#include "cas_frame.h"
#include "cas_loadref.h"
#include "cas_options.h"
#include "cas_overseer.h"
#include "cas_state.h"
#include "exitproc.h"
#include "memory.h"
#include "platform/frontend.h"
#include "platform/heap.h"
#include "fuzz_refill.h"
#include "support/memory_stream.h"

namespace {

void CheckRecord(const RefRecordOf<CasSlotCount>& record) {
  if (record.LoadStatus > LoadNone || record.RefKind > KindOther) std::abort();
  for (int k = 1; k <= CasSlotCount; ++k) {
    const char* text = record.Slot(k);
    if (text == nullptr) std::abort();  // the buffers stay in place while memory lasts
    if (std::strlen(text) > SlotLimit[k - 1] || SlotLength(k) > SlotLimit[k - 1]) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::int16_t options = static_cast<std::int16_t>((data[0] & 0x1F) | ((data[0] & 0xE0) << 8));
  const std::size_t block = RefillBlock(data[1]);
  static const char* const answers[] = {"Enter", "n", "s", "Escape"};
  std::vector<std::string> keys;
  for (int i = 0; i < 8; ++i) keys.push_back(answers[(data[2 + i / 4] >> (2 * (i % 4))) & 3]);
  keys.resize(8 + size, "Enter");  // then Import and OK, without the batch front end's report
  const std::string input(reinterpret_cast<const char*>(data + 4), size - 4);

  const std::int64_t baseline = platform::GetHeapStats().blocksInUse;
  platform::ScriptedFrontEnd frontEnd(keys);
  platform::FrontEnd* previous = platform::SetFrontEnd(&frontEnd);
  CasCoreStartup();
  CasOptions = options;  // the settings file is absent, so the word stays
  MemoryStream stream(input, block);
  for (std::size_t calls = 0;; ++calls) {
    if (calls > input.size() + 2) std::abort();  // every call but the last consumes a line
    const RefRecordOf<CasSlotCount>* record = LoadRef(7, &stream.Record(), "/nonexistent/refimport-fuzz.ini");
    CheckRecord(*record);
    if (record->LoadStatus != LoadMore) break;
  }
  if (PendingIoError != 0) std::abort();
  RunExitProcs();
  platform::SetFrontEnd(previous);
  if (platform::GetHeapStats().blocksInUse != baseline) std::abort();
  return 0;
}
