// Each library's allocator over the platform heap, with the library's own
// heap-error hook: what a failed request does is the hook's answer.
#pragma once
#include <cstddef>

// Answers of a heap-error hook.
inline constexpr int HeapErrorStop = 0;   // the runtime-error stop with code 203
inline constexpr int HeapErrorNull = 1;   // the request yields null
inline constexpr int HeapErrorRetry = 2;  // try the request again

using HeapErrorFunc = int (*)(std::size_t size);

// Null: a failed request stops with runtime error 203.
extern HeapErrorFunc HeapError;

// A block of size bytes, or null when the hook says so.
void* GetMem(std::size_t size);
void FreeMem(void* block, std::size_t size);
