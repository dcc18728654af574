#include "platform/heap.h"

#include <cstdlib>

namespace platform {
namespace {

struct HeapState {
  std::uint64_t failNth = 0;   // 0: none
  std::uint64_t failFrom = 0;  // 0: none
  HeapStats stats;
};
HeapState heap;

void ResetCounts() {
  heap.stats.requests = 0;
  heap.stats.failures = 0;
}

}  // namespace

void* HeapRequest(std::size_t size) noexcept {
  const std::uint64_t n = ++heap.stats.requests;
  const bool injected = (heap.failNth != 0 && n == heap.failNth) ||
                        (heap.failFrom != 0 && n >= heap.failFrom);
  void* block = injected ? nullptr : std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) {
    ++heap.stats.failures;
    return nullptr;
  }
  ++heap.stats.blocksInUse;
  heap.stats.bytesInUse += static_cast<std::int64_t>(size);
  return block;
}

void HeapRelease(void* block, std::size_t size) noexcept {
  if (block == nullptr) return;
  --heap.stats.blocksInUse;
  heap.stats.bytesInUse -= static_cast<std::int64_t>(size);
  std::free(block);
}

void HeapFailNth(std::uint64_t n) noexcept {
  heap.failNth = n;
  heap.failFrom = 0;
  ResetCounts();
}

void HeapFailFrom(std::uint64_t n) noexcept {
  heap.failNth = 0;
  heap.failFrom = n;
  ResetCounts();
}

void HeapFailNever() noexcept {
  heap.failNth = 0;
  heap.failFrom = 0;
  ResetCounts();
}

HeapStats GetHeapStats() noexcept { return heap.stats; }

}  // namespace platform
