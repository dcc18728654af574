// The BIDS (ISI) filter over a whole input, under every options word: the
// first two bytes are the word, the third the refill block size
// (RefillBlock), the rest the input. Every call must end, no slot may be an
// empty text, and unloading must give every block back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "exitproc.h"
#include "isi_frame.h"
#include "isi_options.h"
#include "isi_postprocess.h"
#include "isi_reader.h"
#include "isi_state.h"
#include "platform/heap.h"
#include "fuzz_refill.h"
#include "support/memory_stream.h"
#include "textread.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint16_t options = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
  const std::size_t block = RefillBlock(data[2]);
  const std::string input(reinterpret_cast<const char*>(data + 3), size - 3);

  const std::int64_t baseline = platform::GetHeapStats().blocksInUse;
  IsiStartup();
  IsiOptions = options;
  IsiOptionsRead = options != OptionsNotRead;
  MemoryStream stream(input, block);
  for (std::size_t calls = 0;; ++calls) {
    if (calls > input.size() + 2) std::abort();  // every call consumes at least one line
    const IsiRecord* record = LoadRef(stream.Record(), "/nonexistent/refimport-fuzz.ini");
    if (record->LoadStatus > LoadNone || record->RefKind != KindArticle) std::abort();
    for (int k = 1; k <= IsiSlotCount; ++k) {
      const char* text = record->Slot(k);
      if (text != nullptr && (text[0] == '\0' || std::strlen(text) > NulLineCapacity)) std::abort();
    }
    if (record->LoadStatus != LoadMore) break;
    IsiOptions = options;  // 0xFFFF: each call reads the (absent) settings again
    IsiOptionsRead = options != OptionsNotRead;
  }
  RunExitProcs();
  if (platform::GetHeapStats().blocksInUse != baseline) std::abort();
  PendingIoError = 0;
  return 0;
}
