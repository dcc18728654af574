// The heap service behind every allocation a plug-in makes. Tests can make
// requests fail and can see what is still allocated.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma GCC visibility push(default)
namespace platform {

// Answers null when the request fails (for real, or because a test asked).
void* HeapRequest(std::size_t size) noexcept;
// size is the one the block was requested with. A released block may serve a
// later request: what it held is not kept.
void HeapRelease(void* block, std::size_t size) noexcept;

// Failure injection. Requests are numbered from 1, counted from the last call
// of any of these.
void HeapFailNth(std::uint64_t n) noexcept;     // only the n-th request fails
void HeapFailFrom(std::uint64_t n) noexcept;    // the n-th and every later one fail
void HeapFailNever() noexcept;

struct HeapStats {
  std::uint64_t requests = 0;        // since the last HeapFail* call
  std::uint64_t failures = 0;        // since the last HeapFail* call
  std::int64_t blocksInUse = 0;      // over the process's life
  std::int64_t bytesInUse = 0;
};
HeapStats GetHeapStats() noexcept;

}  // namespace platform
#pragma GCC visibility pop
