// The CAS library frame: Overseer's reports and exit chain, start-up, exit
// procedure and heap-error hook.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "cas_casemap.h"
#include "cas_crc32.h"
#include "cas_filestamp.h"
#include "cas_frame.h"
#include "cas_overseer.h"
#include "cas_state.h"
#include "exitproc.h"
#include "memory.h"
#include "platform/frontend.h"
#include "platform/heap.h"
#include "platform/messagebox.h"
#include "support/cas_harness.h"
#include "support/temp_dir.h"

namespace {

// Kept at namespace scope so that hooks written as lambdas without captures can reach it.
// ChainOrder below is there for the same reason.
int Beeps = 0;
std::vector<int> ChainOrder;

class CasFrameTest : public CasLibraryTest {
 protected:
  // The base set-up runs first, then the beep hook is replaced by a counter. Both globals outlive
  // a single test, so they are cleared here; otherwise counts and order would carry over from the
  // test before.
  void SetUp() override {
    CasLibraryTest::SetUp();
    Beeps = 0;
    BeepProc = [] { ++Beeps; };
    ChainOrder.clear();
  }
  void Answer(const std::string& keys) { AnswerWith(keys); }
};

TEST_F(CasFrameTest, ReportTextsAndButtons) {
  struct Case {
    std::int16_t code;
    const char* unit;
    std::string routine;
    bool ask;
    std::string text;
    unsigned style;
  };
  const unsigned yesNo = platform::MB_YESNO | platform::MB_ICONEXCLAMATION | platform::MB_DEFBUTTON2;
  const unsigned stop = platform::MB_OK | platform::MB_ICONSTOP;
  const std::string long60(60, 'r');
  // The hexadecimal part is the sign followed by the magnitude: -20 gives $-14, as 20 is 16 + 4.
  // The magnitude of -32768 is 32768, one more than a 16-bit signed integer holds. The last three
  // cases are about the limit of 80 characters: 18 + 62 leaves no room for ". Continue?", 18 + 65
  // loses three letters of the routine, and 18 + 61 makes 79, leaving room for the full stop
  // alone.
  const Case cases[] = {
      {1, "Overseer", "ExitChain", true, "Error 1 ($1) in Overseer.ExitChain. Continue?", yesNo},
      {255, "Casemap", "Upcase", true, "Error 255 ($FF) in Casemap.Upcase. Continue?", yesNo},
      {-1, "Unit", "Proc", true, "Error -1 ($-1) in Unit.Proc. Continue?", yesNo},
      {-20, "Unit", "Proc", false, "Error -20 ($-14) in Unit.Proc", stop},
      {-32768, "U", "P", false, "Error -32768 ($-8000) in U.P", stop},
      // "Error 3 ($3) in U." is 18 characters: 62 of the routine make 80.
      {3, "U", long60 + "rr", true, "Error 3 ($3) in U." + long60 + "rr", yesNo},
      {3, "U", long60 + "rrrrr", true, ("Error 3 ($3) in U." + long60 + "rrrrr").substr(0, 80), yesNo},
      {3, "U", long60 + "r", true, "Error 3 ($3) in U." + long60 + "r.", yesNo},
  };
  // Kept so that each pass can put the real halt routine back after an OK-only case has swapped it
  // for an empty one.
  const PlainProc halt = HaltProc;
  for (const Case& c : cases) {
    Answer(c.ask ? "y" : "Enter");
    SetAskContinue(c.ask);
    if (!c.ask) SetHaltProc([] {});  // OK halts: observed, not done
    ReportError(c.unit, c.routine.c_str(), c.code);
    ASSERT_EQ(frontEnd_.Shown().size(), 1u);
    const platform::MessageBoxRequest& box = frontEnd_.Shown()[0];
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.caption, "Overseer");
    EXPECT_EQ(box.owner, 0);
    EXPECT_EQ(box.style, c.style) << c.text;
    EXPECT_EQ(GetErrorCode(), c.code);
    SetHaltProc(halt);
  }
  // One beep for each of the eight cases, whichever buttons the box has.
  EXPECT_EQ(Beeps, 8);
}

TEST_F(CasFrameTest, YesGoesOnNoAndOkHalt) {
  Answer("y");
  ReportError("U", "P", 7);
  // Getting this far is the check: had "y" halted, the process would have ended inside
  // ReportError.
  SUCCEED();
  // Runs in the child process of EXPECT_EXIT, so the changed HaltCode and ask setting don't reach
  // the parent. The two exit codes tell the outcomes apart: 9 comes from HaltCode when the report
  // halts, 50 from the line after it when the report returns.
  const auto reportAnswered = [this](const char* keys, bool ask) {
    Answer(keys);
    SetAskContinue(ask);
    HaltCode = 9;
    ReportError("U", "P", 7);
    std::exit(50);  // not reached when the report halts
  };
  // Enter takes the default button, which MB_DEFBUTTON2 makes No, so a bare Enter halts here just
  // as "n" does.
  EXPECT_EXIT(reportAnswered("Enter", true), ::testing::ExitedWithCode(9), "");
  EXPECT_EXIT(reportAnswered("n", true), ::testing::ExitedWithCode(9), "");
  EXPECT_EXIT(reportAnswered("Enter", false), ::testing::ExitedWithCode(9), "");
  EXPECT_EXIT(reportAnswered("y", true), ::testing::ExitedWithCode(50), "");
}

TEST_F(CasFrameTest, WithoutReportingOnlyTheCodeIsKept) {
  SetReporting(false);
  ReportError("U", "P", 42);
  EXPECT_TRUE(frontEnd_.Shown().empty());
  EXPECT_EQ(Beeps, 0);
  EXPECT_EQ(GetErrorCode(), 42);
  // SwapReporting returns the setting it replaces, here the false set above, and puts the new one
  // in place.
  EXPECT_FALSE(SwapReporting(true));
  EXPECT_TRUE(GetReporting());
}

TEST_F(CasFrameTest, AConflictReportHaltsWith255) {
  const auto conflict = [] {
    ReportConflict("Casemap", "Other");
    std::exit(50);
  };
  EXPECT_EXIT(conflict(), ::testing::ExitedWithCode(255), "ID conflict units Casemap - Other");
}

TEST_F(CasFrameTest, TheExitChainHoldsFiftyAndRunsBackwards) {
  static std::vector<PlainProc> routines;
  // Fifty distinct routines that record their position.
  routines = {};
  []<std::size_t... I>(std::index_sequence<I...>) {
    ((routines.push_back([] { ChainOrder.push_back(static_cast<int>(I)); })), ...);
  }(std::make_index_sequence<50>{});
  for (PlainProc routine : routines) AddExitProc(routine);
  EXPECT_EQ(GetErrorCode(), 0);
  Answer("y");
  // The fifty-first routine finds the chain full: it is reported as error 1 and not added. The "y"
  // queued above lets the test go on, and the count stays at 50.
  AddExitProc(routines[0]);
  ASSERT_EQ(frontEnd_.Shown().size(), 1u);
  EXPECT_EQ(frontEnd_.Shown()[0].text, "Error 1 ($1) in Overseer.ExitChain. Continue?");
  EXPECT_EQ(ExitChainCount, 50);
  RunExitProcs();
  ASSERT_EQ(ChainOrder.size(), 50u);
  // Last added runs first: entry 0 is routine 49, entry 49 is routine 0.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(ChainOrder[i], 49 - i);
  EXPECT_EQ(ExitProc, nullptr);
  // After a full run the chain can be used again. One added and one dropped leaves 0, which also
  // shows that the run had emptied the count.
  AddExitProc(routines[0]);
  DropExitProc();
  EXPECT_EQ(ExitChainCount, 0);
}

TEST_F(CasFrameTest, CasemapRegistersItsReporter) {
  ASSERT_NE(CasemapErrorProc, nullptr);
  Answer("y");
  // The hook gets only the routine and the code; the unit name "Casemap" in the text is supplied
  // by the registered reporter.
  CasemapErrorProc("UpcaseText", 5);
  ASSERT_EQ(frontEnd_.Shown().size(), 1u);
  EXPECT_EQ(frontEnd_.Shown()[0].text, "Error 5 ($5) in Casemap.UpcaseText. Continue?");
}

TEST_F(CasFrameTest, ExitProceduresRunNewestFirstAndPutBackTheHooks) {
  EXPECT_EQ(ExitProc, CasExitProc);
  EXPECT_EQ(HeapError, CasHeapError);
  AllocateBuffers();
  EXPECT_EQ(platform::GetHeapStats().blocksInUse, baseline_ + 14);
  AddExitProc([] { ChainOrder.push_back(1); });
  // Called directly, so only the newest link runs: it frees the 14 buffers, clears the heap-error
  // hook and puts RunExitChain back in ExitProc. The routine added above sits in the chain, not in
  // ExitProc, so it hasn't run until RunExitProcs follows the rest.
  ExitProc();  // CasExitProc
  EXPECT_FALSE(BuffersAllocated);
  EXPECT_EQ(platform::GetHeapStats().blocksInUse, baseline_);
  EXPECT_EQ(HeapError, nullptr);
  EXPECT_EQ(ExitProc, RunExitChain);
  RunExitProcs();
  EXPECT_EQ(ChainOrder, std::vector<int>{1});
}

TEST_F(CasFrameTest, AllFourteenRequestsAreMadeOnceEvenWhenTheFirstFails) {
  // Only the first request fails, and the empty Authors slot shows which one that was. The other
  // 13 are still made, so Year has its buffer.
  platform::HeapFailNth(1);
  AllocateBuffers();
  EXPECT_EQ(platform::GetHeapStats().requests, 14u);
  EXPECT_EQ(platform::GetHeapStats().failures, 1u);
  EXPECT_TRUE(OutOfMemory);
  EXPECT_TRUE(BuffersAllocated);
  EXPECT_EQ(RefRecord.LoadStatus, LoadNone);
  EXPECT_EQ(RefRecord.Slot(Authors), nullptr);
  EXPECT_NE(RefRecord.Slot(Year), nullptr);
  // BuffersAllocated was set in spite of the failure, so a second call asks for nothing and the
  // count stays at 14. The failed buffer is not tried again.
  AllocateBuffers();
  EXPECT_EQ(platform::GetHeapStats().requests, 14u);
}

TEST_F(CasFrameTest, StartupResetsTheLibrary) {
  AllocateBuffers();
  StopRequested = true;
  DocTypeLetter = 'J';
  // The exit procedures free the buffers before start-up clears the slots that point to them; the
  // other way round, the blocks would be lost.
  RunExitProcs();
  ExitProc = nullptr;
  OverseerStartup();
  CasemapStartup();
  CasStartup();
  EXPECT_FALSE(StopRequested);
  EXPECT_EQ(DocTypeLetter, '\0');
  EXPECT_FALSE(BuffersAllocated);
  EXPECT_FALSE(OutOfMemory);
  EXPECT_EQ(RefRecord.Slot(Authors), nullptr);
}

// The integrity stamp's CRC is the CRC-32 of zip and PNG, however the bytes
// are cut into pieces and wherever a piece starts, by carry-less
// multiplication (where the processor has it) and by tables alike.
TEST(CasCrc32, IsTheZipCrcAtEverySplit) {
  // The first argument is the CRC of the bytes so far, 0 at the start. With no bytes it comes back
  // unchanged.
  EXPECT_EQ(Crc32(0, "123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32(0, "", 0), 0u);
  EXPECT_EQ(Crc32ByTables(0, "123456789", 9), 0xCBF43926u);
  // The reference, one bit at a time, lowest bit first: start with all ones, fold in the reversed
  // polynomial whenever a one is shifted out, and complement at the end. Taking each byte as
  // unsigned keeps values from 0x80 up from being sign-extended into the upper bits.
  const auto bitwise = [](const std::string& bytes) {
    std::uint32_t crc = ~0u;
    for (const unsigned char b : bytes) {
      crc ^= b;
      for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
  };
  std::string bytes;
  // i * 7 alone repeats every 256 bytes; adding i / 251 shifts the pattern so that later stretches
  // differ from earlier ones.
  for (int i = 0; i < 6000; ++i) bytes += static_cast<char>(i * 7 + i / 251);
  // The lengths lie on and beside 8, 16, 64 and 1024. The longest, 5999, read from offset 1, ends
  // exactly at the last of the 6000 bytes.
  for (const std::size_t length : {1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 299, 1023, 1024, 1031, 4099, 5999}) {
    // A split of 0 leaves the first piece empty, a split of the full length the second; both must
    // leave the CRC as it was. Fixed splits longer than the data, such as 3 for length 1, are
    // skipped.
    for (const std::size_t split : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{8}, length / 2, length}) {
      if (split > length) continue;
      const char* start = bytes.data() + 1;  // not on a word boundary
      const std::uint32_t expected = bitwise(bytes.substr(1, length));
      EXPECT_EQ(Crc32(Crc32(0, start, split), start + split, length - split), expected)
          << length << " split at " << split;
      EXPECT_EQ(Crc32ByTables(Crc32ByTables(0, start, split), start + split, length - split), expected)
          << length << " split at " << split << ", by tables";
    }
  }
}

// The check reads its file in blocks, the last one with the stamp along:
// the answer is the same whatever the size against the block's edges.
TEST(CasFileStamp, AnswersAlikeAtEverySizeAroundTheBlocks) {
  const TempDir temp("cas-filestamp");
  const std::string path = temp.Path() + "/lib.so";
  // Writes the content followed by an eight-byte stamp: four bytes of magic, then the CRC with its
  // lowest byte first. The stream is a temporary, so the file is closed and complete before the
  // check opens it, and each write replaces the old content.
  const auto write = [&](const std::string& content, std::uint32_t crc, const char* magic) {
    std::string stamp(magic, 4);
    for (int i = 0; i < 4; ++i) stamp += static_cast<char>((crc >> (8 * i)) & 0xFF);
    std::ofstream(path, std::ios::binary) << content << stamp;
  };
  // 16376 bytes and the eight of the stamp make 16384; 32752 is twice 16376. Each is tried with
  // one byte less and one more.
  for (const std::size_t size : {0, 1, 16375, 16376, 16377, 16384, 32751, 32752, 32753, 40000}) {
    std::string content;
    for (std::size_t i = 0; i < size; ++i) content += static_cast<char>(i * 13 + i / 509);
    const std::uint32_t crc = Crc32(0, content.data(), content.size());
    write(content, crc, StampMagic);
    EXPECT_EQ(CheckFileStamp(path.c_str()), 0) << size;
    // Flips the top bit of the stored CRC, which lies in the very last byte of the file; the
    // content is intact.
    write(content, crc ^ 0x80000000u, StampMagic);
    EXPECT_EQ(CheckFileStamp(path.c_str()), IntegrityMismatch) << size;
    write(content, crc, "CAS?");
    EXPECT_EQ(CheckFileStamp(path.c_str()), IntegrityNoStamp) << size;
    // An empty file has no content byte to change. Otherwise the byte next to the stamp is altered
    // while the stamp keeps the CRC of the old content.
    if (size > 0) {
      content[size - 1] = static_cast<char>(content[size - 1] ^ 1);
      write(content, crc, StampMagic);
      EXPECT_EQ(CheckFileStamp(path.c_str()), IntegrityMismatch) << size << ", last byte changed";
    }
  }
  // Seven bytes are too few for a stamp of eight, which counts as no stamp; a file that isn't
  // there has an answer of its own.
  std::ofstream(path, std::ios::binary) << "CAS!abc";
  EXPECT_EQ(CheckFileStamp(path.c_str()), IntegrityNoStamp);
  EXPECT_EQ(CheckFileStamp((temp.Path() + "/none.so").c_str()), IntegrityUnreadable);
}

}  // namespace
