// The heap: malloc and free behind the counters and the failure injection,
// with a small cache of released blocks by size.
#include "platform/heap.h"

#include <cstdio>
#include <cstdlib>
#include <new>

// AddressSanitizer finds a use after release, a double release and a leak
// only in blocks that really go back to free: built with it, the heap keeps
// nothing and asks malloc for exactly the size requested.
#if defined(__SANITIZE_ADDRESS__)
#define REFIMPORT_HEAP_CACHE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define REFIMPORT_HEAP_CACHE 0
#endif
#endif
#ifndef REFIMPORT_HEAP_CACHE
#define REFIMPORT_HEAP_CACHE 1
#endif
#if !REFIMPORT_HEAP_CACHE
#include <malloc.h>  // malloc_usable_size
#endif

namespace platform {
namespace {

constexpr std::uint64_t NoFailure = UINT64_MAX;

// The failures a test asked for: the request numbered firstFailing fails, and
// with failFrom every later one too; a request below it only counts, with
// one compare.
struct HeapState {
  std::uint64_t firstFailing = NoFailure;
  bool failFrom = false;
  HeapStats stats;
};
HeapState heap;

bool Injected(std::uint64_t n) {
  return n >= heap.firstFailing && (n == heap.firstFailing || heap.failFrom);
}

void FailAt(std::uint64_t n, bool from) {
  heap.firstFailing = n == 0 ? NoFailure : n;
  heap.failFrom = from;
  heap.stats.requests = 0;
  heap.stats.failures = 0;
}

// The cache. A filter releases and requests blocks of the same few sizes for
// every record (a slot text of each line it appends), so a released block is
// kept for the next request of its size class instead of going through free
// and malloc. A block of class c is allocated with ClassSize(c) bytes, enough
// for every size of its class; released with a size no larger than the one
// requested (as every caller does), it goes back to a class it fills. Each
// class holds at most CacheBytesPerClass bytes; all of it is freed when the
// last block in use is released. Like the counters, the cache is for one
// thread.
#if REFIMPORT_HEAP_CACHE
constexpr std::size_t ClassStep = 16;
constexpr std::size_t ClassCount = 64;  // sizes below 1 KiB
constexpr std::size_t CacheBytesPerClass = 4096;

struct FreeBlock {
  FreeBlock* next;
};

struct SizeClass {
  FreeBlock* first = nullptr;
  std::size_t bytes = 0;  // held in the blocks from first on
};
SizeClass cache[ClassCount];

// Sizes 0 to 15 are class 0, 16 to 31 class 1, and so on.
std::size_t ClassOf(std::size_t size) { return size / ClassStep; }
std::size_t ClassSize(std::size_t c) { return (c + 1) * ClassStep; }

void* Allocate(std::size_t size) {
  const std::size_t c = ClassOf(size);
  if (c >= ClassCount) return std::malloc(size);  // never 0 bytes
  SizeClass& sizeClass = cache[c];
  if (FreeBlock* block = sizeClass.first) {
    sizeClass.first = block->next;
    sizeClass.bytes -= ClassSize(c);
    return block;
  }
  return std::malloc(ClassSize(c));
}

void Deallocate(void* block, std::size_t size) {
  const std::size_t c = ClassOf(size);
  if (c < ClassCount && cache[c].bytes + ClassSize(c) <= CacheBytesPerClass) {
    SizeClass& sizeClass = cache[c];
    sizeClass.first = new (block) FreeBlock{sizeClass.first};
    sizeClass.bytes += ClassSize(c);
    return;
  }
  std::free(block);
}

// Out of line: the requests and releases stay short.
[[gnu::noinline, gnu::cold]] void EmptyCache() {
  for (SizeClass& sizeClass : cache) {
    while (FreeBlock* block = sizeClass.first) {
      sizeClass.first = block->next;
      std::free(block);
    }
    sizeClass.bytes = 0;
  }
}
#else
void* Allocate(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }

// The sanitizer's malloc knows each block's requested size: a release that
// claims more than that would, with the cache, hand out a block too small for
// its class, so the runs that look for faults (tests, fuzz targets) stop on it.
void Deallocate(void* block, std::size_t size) {
  if (size > malloc_usable_size(block)) {
    std::fprintf(stderr, "HeapRelease: a block of %zu bytes released as %zu\n", malloc_usable_size(block), size);
    std::abort();
  }
  std::free(block);
}
void EmptyCache() {}
#endif

}  // namespace

void* HeapRequest(std::size_t size) noexcept {
  void* block = Injected(++heap.stats.requests) ? nullptr : Allocate(size);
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
  heap.stats.bytesInUse -= static_cast<std::int64_t>(size);
  Deallocate(block, size);
  // Nothing stays held once nothing is in use (at the end of a run, say).
  if (--heap.stats.blocksInUse == 0) EmptyCache();
}

void HeapFailNth(std::uint64_t n) noexcept { FailAt(n, false); }
void HeapFailFrom(std::uint64_t n) noexcept { FailAt(n, true); }
void HeapFailNever() noexcept { FailAt(0, false); }

HeapStats GetHeapStats() noexcept { return heap.stats; }

}  // namespace platform
