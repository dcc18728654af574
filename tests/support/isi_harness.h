// Running the BIDS (ISI) filter's core over a text in memory.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "exitproc.h"
#include "isi_frame.h"
#include "isi_options.h"
#include "isi_postprocess.h"
#include "isi_reader.h"
#include "isi_state.h"
#include "platform/heap.h"
#include "support/memory_stream.h"
#include "textread.h"

struct IsiResult {
  int status;
  int kind;
  std::vector<std::optional<std::string>> slots;  // index k - 1

  const std::optional<std::string>& operator[](int k) const { return slots[k - 1]; }
};

inline IsiResult Snapshot(const IsiRecord& record) {
  IsiResult result{record.LoadStatus, record.RefKind, {}};
  for (int k = 1; k <= IsiSlotCount; ++k) {
    const char* text = record.Slot(k);
    result.slots.push_back(text ? std::optional<std::string>(text) : std::nullopt);
  }
  return result;
}

// A loaded library for each test; at its end the exit procedure must give
// every block back.
class IsiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::HeapFailNever();
    baseline_ = platform::GetHeapStats().blocksInUse;
    IsiStartup();
  }
  void TearDown() override {
    RunExitProcs();
    EXPECT_EQ(platform::GetHeapStats().blocksInUse, baseline_) << "blocks leaked";
    platform::HeapFailNever();
  }

  // Every call until one answers other than LoadMore (at most 1000).
  static std::vector<IsiResult> ImportAll(const std::string& data, std::uint16_t options,
                                          std::size_t block = 1024) {
    IsiOptions = options;
    IsiOptionsRead = true;
    MemoryStream stream(data, block);
    std::vector<IsiResult> results;
    do {
      results.push_back(Snapshot(*LoadRef(stream.Record(), "/nonexistent/settings.ini")));
    } while (results.back().status == LoadMore && results.size() < 1000);
    return results;
  }

  // The one record of the input.
  static IsiResult ImportOne(const std::string& data, std::uint16_t options = 0) {
    auto results = ImportAll(data, options);
    EXPECT_GE(results.size(), 1u);
    return results.front();
  }

 private:
  std::int64_t baseline_ = 0;
};

// Lines joined by CR LF, with CR LF after the last.
inline std::string CrLf(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}
