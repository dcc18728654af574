/*
 * Rethrows the exception being handled to tell a failed allocation, code 203, from the rest, 217.
 */
#include "entryguard.h"

#include <new>

#include "runerror.h"

[[gnu::noinline]] void EscapedExceptionStop() noexcept {
  std::uint16_t code = EscapedException;
  try {
    throw;
  } catch (const std::bad_alloc&) {
    code = EscapedAllocationFailure;
  } catch (...) {
  }
  RuntimeErrorStop(code, __builtin_return_address(0));
}
