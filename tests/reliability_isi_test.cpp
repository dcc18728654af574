// The BIDS (ISI) filter under failures and hostile inputs: every allocation
// of an import failing in turn, the host's refill failing, inputs nobody
// checked.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/isi_harness.h"

namespace {

class IsiReliabilityTest : public IsiTest {};
using IsiReliabilityDeathTest = IsiReliabilityTest;

std::vector<IsiResult> Import(MemoryStream& stream) {
  std::vector<IsiResult> results;
  do results.push_back(Snapshot(*LoadRef(stream.Record(), "/nonexistent/settings.ini")));
  while (results.back().status == LoadMore && results.size() < 100000);
  return results;
}

// Each request of a whole import (the two buffers at start-up, every field
// text after it) failing in turn: the runtime-error stop with 203.
TEST_F(IsiReliabilityDeathTest, EveryAllocationOfAnImportFailingInTurnIsTheStop203) {
  const std::string input = ReadFixture("isi/zeolites.isi");
  RunExitProcs();
  platform::HeapFailNever();
  IsiStartup();
  IsiOptions = 7;
  {
    MemoryStream dry(input);
    ASSERT_GE(Import(dry).size(), 2u);
  }
  const std::uint64_t requests = platform::GetHeapStats().requests;
  ASSERT_GT(requests, 10u);
  std::printf("[ fault points ] isifilter import: %llu allocations, each failing in turn\n",
              static_cast<unsigned long long>(requests));
  for (std::uint64_t n = 1; n <= requests; ++n) {
    SCOPED_TRACE("request " + std::to_string(n) + " of " + std::to_string(requests));
    EXPECT_EXIT(
        {
          RunExitProcs();
          platform::HeapFailNth(n);
          IsiStartup();
          IsiOptions = 7;
          MemoryStream stream(input);
          Import(stream);
        },
        ::testing::ExitedWithCode(203), "Runtime error 203 at [0-9A-F]{4}:[0-9A-F]{4}\\.");
  }
}

// The host's refill failing at the first, a middle and the last block: the
// call ends as at the end of the input, the records before it come out as
// they do without the failure, and nothing loops or leaks.
TEST_F(IsiReliabilityTest, ARefillFailingAnywhereEndsTheImportAsTheEndOfTheInput) {
  const std::string input = ReadFixture("isi/zeolites.isi") + ReadFixture("isi/zeolites.isi");
  constexpr std::size_t Block = 64;
  IsiOptions = 7;
  MemoryStream dry(input, Block);
  const std::vector<IsiResult> clean = Import(dry);
  const int refills = dry.Refills();
  ASSERT_GT(refills, 4);
  for (const int at : {1, refills / 2, refills - 1, refills}) {
    SCOPED_TRACE("refill " + std::to_string(at) + " of " + std::to_string(refills));
    PendingIoError = 0;
    IsiOptions = 7;
    MemoryStream stream(input, Block);
    stream.FailAtRefill(at, 100);
    const std::vector<IsiResult> results = Import(stream);
    EXPECT_NE(results.back().status, LoadMore);
    EXPECT_LE(results.size(), clean.size());
    for (std::size_t i = 0; i + 1 < results.size(); ++i) {
      EXPECT_EQ(results[i].status, clean[i].status) << i;
      EXPECT_EQ(results[i].slots, clean[i].slots) << i;
    }
    // Every later call ends at once as well.
    EXPECT_NE(LoadRef(stream.Record(), "")->LoadStatus, LoadMore);
  }
  PendingIoError = 0;
}

// A 100 MB single line is read as its first 8191 characters, the rest
// passed over; a line of only CRs many times over is a run of empty lines.
TEST_F(IsiReliabilityTest, AHundredMegabyteLineAndLinesOfOnlyCr) {
  std::string input = "Record 1\r\n-\r\nTI  ";
  input.append(100u << 20, 'a');
  for (std::size_t at = 5000; at < input.size(); at += 1u << 20) input[at] = '\n';
  input += "\r\nPY  1995\r\n \r\n";
  {
    const std::vector<IsiResult> results = ImportAll(input, 0, 65535);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status, LoadLast);
    ASSERT_TRUE(results[0][3].has_value());
    EXPECT_EQ(results[0][3]->size(), 8191u - 4u);
    EXPECT_EQ(results[0][2], "1995");
  }
  const std::string crs = std::string(200000, '\r') + "Record 1\r-\rTI  T\r\r" + std::string(200000, '\r');
  const std::vector<IsiResult> results = ImportAll(crs, 0, 4096);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].status, LoadMore);
  EXPECT_EQ(results[0][3], "T");
  EXPECT_EQ(results[1].status, LoadNone);
}

}  // namespace
