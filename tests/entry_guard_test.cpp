// The guard of the plug-ins' entry points: an exception that escapes a
// filter's code, from the input's refill routine or from a failed memory
// request in the options code, ends in the runtime-error stop with its code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "entrypoints.h"
#include "platform/frontend.h"
#include "platform/loader.h"
#include "support/fixtures.h"
#include "support/memory_stream.h"
#include "support/run.h"

// This program's operator new, which a test can make fail from a moment on.
// (Its operator delete frees what malloc gave, which GCC cannot tell.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
namespace {
bool failAllocations = false;
}
void* operator new(std::size_t size) {
  void* block = failAllocations ? nullptr : std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return failAllocations ? nullptr : std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace {

struct Filter {
  const char* name;
  const char* file;
  const char* input;
};
const Filter Filters[] = {{"cas", "libcasfilter.so", "cas/sample.CA"}, {"isi", "libisifilter.so", "isi/zeolites.isi"}};

template <typename F>
F Entry(platform::ModuleHandle module, const char* name) {
  return reinterpret_cast<F>(platform::GetProcAddress(module, name));
}

// What the refill routine throws.
void (*throwing)() = nullptr;
std::uint16_t ThrowingRefill(TextRecord*) {
  throwing();
  return 0;
}

class EntryGuardDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { ini_ = TempSettings("[CA]\r\nOpts=0\r\n"); }
  void TearDown() override { std::remove(ini_.c_str()); }
  std::string ini_;
};

TEST_F(EntryGuardDeathTest, AnExceptionFromTheRefillRoutineIsTheRuntimeErrorStop) {
  struct Case {
    const char* name;
    void (*thrown)();
    int code;
  };
  const Case cases[] = {
      {"bad_alloc", [] { throw std::bad_alloc(); }, 203},
      {"another exception", [] { throw std::runtime_error("refill failed"); }, 217},
  };
  for (const Filter& filter : Filters) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(filter.name) + ": " + c.name);
      EXPECT_EXIT(
          {
            platform::ModuleHandle module = platform::LoadLibrary(std::string(BIN_DIR) + "/" + filter.file, nullptr);
            if (module == nullptr) std::exit(1);
            MemoryStream input(ReadFixture(filter.input), 64);
            input.Record().TransferRoutine = &ThrowingRefill;
            throwing = c.thrown;
            Entry<LoadRefFunc>(module, "LOADREF")(1, &input.Record(), ini_.c_str());
            std::exit(0);
          },
          ::testing::ExitedWithCode(c.code), "Runtime error 0?" + std::to_string(c.code) + " at [0-9A-F]{4}:[0-9A-F]{4}\\.");
    }
  }
}

TEST_F(EntryGuardDeathTest, AFailedMemoryRequestInTheCasOptionsIsTheStop203) {
  EXPECT_EXIT(
      {
        platform::ModuleHandle module = platform::LoadLibrary(std::string(BIN_DIR) + "/libcasfilter.so", nullptr);
        if (module == nullptr) std::exit(1);
        platform::SetFrontEnd(nullptr);  // the batch front end: Enter
        failAllocations = true;
        Entry<OptsFunc>(module, "OPTS")(1, ini_.c_str());
        std::exit(0);
      },
      ::testing::ExitedWithCode(203), "");  // with no memory at all, the box cannot be printed
}

}  // namespace
