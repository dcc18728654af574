/*
 * Asks the platform heap in a loop, so that a hook answering HeapErrorRetry gets another attempt
 * at the same size.
 */
#include "memory.h"

#include "platform/heap.h"
#include "runerror.h"

HeapErrorFunc HeapError = nullptr;

void* GetMem(std::size_t size) {
  for (;;) {
    if (void* block = platform::HeapRequest(size)) return block;
    const int answer = HeapError != nullptr ? HeapError(size) : HeapErrorStop;
    if (answer == HeapErrorNull) return nullptr;
    if (answer != HeapErrorRetry) RuntimeErrorStop(203, __builtin_return_address(0));
  }
}

void FreeMem(void* block, std::size_t size) { platform::HeapRelease(block, size); }
