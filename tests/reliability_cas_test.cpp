// The CAS filter under failures and hostile inputs: every allocation failing
// in turn, the host's refill failing, every file operation of the settings
// rewrite failing or killed in turn, and inputs nobody checked.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cas_casemap.h"
#include "cas_frame.h"
#include "cas_loadref.h"
#include "cas_options.h"
#include "cas_overseer.h"
#include "cas_state.h"
#include "exitproc.h"
#include "memory.h"
#include "platform/frontend.h"
#include "platform/heap.h"
#include "platform/profile.h"
#include "reliability_faults.h"
#include "support/cas_harness.h"
#include "support/fixtures.h"
#include "support/memory_stream.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class CasReliabilityTest : public CasLibraryTest {
 protected:
  void SetUp() override {
    CasLibraryTest::SetUp();
    dir_ = temp_.Path();
    ini_ = dir_ + "/refimport.ini";
  }

  // Every call until one answers other than LoadMore; the statuses.
  static std::vector<int> ImportAll(MemoryStream& stream, const char* ini = NoSettings) {
    std::vector<int> statuses;
    do {
      const RefRecordOf<CasSlotCount>* record = LoadRef(7, &stream.Record(), ini);
      statuses.push_back(record->LoadStatus);
      for (int k = 1; k <= CasSlotCount; ++k)
        if (record->Slot(k) != nullptr) {
          EXPECT_LE(SlotLength(k), SlotLimit[k - 1]) << "slot " << k;
        }
    } while (statuses.back() == LoadMore && statuses.size() < 100000);
    return statuses;
  }

  TempDir temp_{"cas-reliability"};
  std::string dir_;
  std::string ini_;
};

using CasReliabilityDeathTest = CasReliabilityTest;

// Each of the fourteen requests failing alone: the out-of-memory box on that
// call and every later one, nothing read, no reference, nothing leaked.
class CasAllocationTest : public CasReliabilityTest, public ::testing::WithParamInterface<int> {};

TEST_P(CasAllocationTest, EachOfTheFourteenAllocationsFailingInTurn) {
  platform::HeapFailNth(static_cast<std::uint64_t>(GetParam()));
  MemoryStream stream(ReadFixture("cas/sample.CA"));
  for (int call = 0; call < 3; ++call) {
    const RefRecordOf<CasSlotCount>* record = LoadRef(7, &stream.Record(), NoSettings);
    EXPECT_EQ(record->LoadStatus, LoadNone);
  }
  EXPECT_EQ(platform::GetHeapStats().requests, 14u);
  EXPECT_EQ(platform::GetHeapStats().failures, 1u);
  EXPECT_EQ(stream.Consumed(), 0u);
  ASSERT_EQ(frontEnd_.Shown().size(), 3u);
  for (const auto& box : frontEnd_.Shown()) EXPECT_EQ(box.caption, "Out of memory!");
}

INSTANTIATE_TEST_SUITE_P(Requests, CasAllocationTest, ::testing::Range(1, 15),
                         [](const ::testing::TestParamInfo<int>& testCase) { return "request" + std::to_string(testCase.param); });

// The host's refill failing at the first, a middle and the last block (and
// at the refill that finds the end): the runtime-error stop with its code.
TEST_F(CasReliabilityDeathTest, ARefillFailingAnywhereIsTheRuntimeErrorStopWithItsCode) {
  const std::string input = ReadFixture("cas/sample.CA") + ReadFixture("cas/sample.CA");
  constexpr std::size_t Block = 64;
  int refills = 0;
  {
    MemoryStream dry(input, Block);
    ImportAll(dry);
    refills = dry.Refills();
  }
  ASSERT_GT(refills, 4);
  for (const int at : {1, refills / 2, refills - 1, refills}) {
    SCOPED_TRACE("refill " + std::to_string(at) + " of " + std::to_string(refills));
    const int code = 40 + at % 50;
    EXPECT_EXIT(
        {
          MemoryStream stream(input, Block);
          stream.FailAtRefill(at, static_cast<std::uint16_t>(code));
          ImportAll(stream);
        },
        ::testing::ExitedWithCode(code), "Runtime error 0" + std::to_string(code) + " at [0-9A-F]{4}:[0-9A-F]{4}\\.");
  }
}

struct HostileCase {
  const char* name;
  std::string input;
  std::vector<int> statuses;
};

// Cases print as their names in the test list.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

const std::string HostileRecord = Lines({Start, "TI   Title", "AU   Smith, J.", "DT   J"});

std::vector<HostileCase> HostileCases() {
  const std::string& record = HostileRecord;
  return {
      {"Empty", "", {LoadNone}},
      {"OnlyNuls", std::string(5000, '\0'), {LoadNone}},
      {"OnlyCarriageReturns", std::string(100000, '\r'), {LoadNone}},
      {"OnlyCtrlZ", std::string(10, '\x1A'), {LoadNone}},
      {"CtrlZEndsTheData", record + "\x1A" + record, {LoadLast}},
      {"NulsInsideTheFields", Lines({Start, std::string("TI   A\0B", 8), std::string("\0\0\0", 3), "DT   J"}) + record,
       {LoadMore, LoadLast}},
      {"LinesOfOnlyCrInsideARecord", Lines({Start, "TI   T"}) + std::string(5000, '\r') + "DT   J\r\n", {LoadLast}},
      // The LF-separated record and the next start line are one start line.
      {"LfAloneIsOneLine", "L1 COPYRIGHT\nTI   T\nDT   J\n" + record, {LoadLast}},
      {"HighBytes", Lines({Start, "TI   \xFF\xE9\x80\x9A", "AU   \xFF;\xB5", "DT   J"}), {LoadLast}},
      {"EveryByte", [] { std::string s = Start + "\r\n"; for (int i = 0; i < 256; ++i) s += static_cast<char>(i); return s; }(), {LoadLast}},
      {"StartLinesOnly", [] { std::string s; for (int i = 0; i < 2000; ++i) s += Start + "\r\n"; return s; }(), {}},
  };
}

// Inputs nobody checked: NULs, Ctrl-Z, lines of only CR, LF alone, bytes
// above 0x7F. Each gives the statuses the reading rules say, within the
// limits, with nothing leaked.
class CasHostileInputTest : public CasReliabilityTest,
                            public ::testing::WithParamInterface<std::tuple<HostileCase, std::size_t>> {};

TEST_P(CasHostileInputTest, HostileInputsGiveWhatTheLineRulesSay) {
  const auto& [c, block] = GetParam();
  MemoryStream stream(c.input, block);
  const std::vector<int> statuses = ImportAll(stream);
  if (!c.statuses.empty()) {
    EXPECT_EQ(statuses, c.statuses);
  }
  EXPECT_NE(statuses.back(), LoadMore);
  EXPECT_EQ(PendingIoError, 0);
}

INSTANTIATE_TEST_SUITE_P(Inputs, CasHostileInputTest,
                         ::testing::Combine(::testing::ValuesIn(HostileCases()),
                                            ::testing::Values(std::size_t{1}, std::size_t{7}, std::size_t{1024})),
                         [](const ::testing::TestParamInfo<CasHostileInputTest::ParamType>& testCase) {
                           return std::string(std::get<0>(testCase.param).name) + "_block" +
                                  std::to_string(std::get<1>(testCase.param));
                         });

// A 100 MB single line, with a lone LF here and there, is one line: its
// first 255 characters are read and the rest is passed over.
TEST_F(CasReliabilityTest, AHundredMegabyteLineIsReadAsItsFirst255Characters) {
  std::string input = Lines({Start}) + "TI   ";
  input.append(100u << 20, 'a');
  for (std::size_t at = 1000; at < input.size(); at += 1u << 20) input[at] = '\n';
  input += "\r\nAU   Smith, J.\r\nDT   J\r\n";
  MemoryStream stream(std::move(input), 65535);
  const RefRecordOf<CasSlotCount>* record = LoadRef(7, &stream.Record(), NoSettings);
  EXPECT_EQ(record->LoadStatus, LoadLast);
  EXPECT_EQ(record->RefKind, KindArticle);
  EXPECT_EQ(std::string(record->Slot(Title)), std::string(250, 'a') + " ");
  EXPECT_EQ(std::string(record->Slot(Authors)), "Smith, J.");
}

// A settings file of 100,000 lines: the word is found at its end and the
// rewrite keeps every line of the other sections.
TEST_F(CasReliabilityTest, ASettingsFileOfAHundredThousandLines) {
  std::string content = "[Other]\r\n";
  for (int i = 0; i < 99996; ++i) content += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  content += "[Last]\r\nx=1\r\n[CA]\r\nOpts=9";
  WriteFile(ini_, content);
  ReadCasOptions(ini_.c_str());
  EXPECT_EQ(CasOptions, 9);
  CasOptions = 21;
  WriteCasOptions(ini_.c_str());
  std::string expected = content.substr(0, content.size() - 6) + "Opts=21\r\n";
  EXPECT_EQ(ReadFile(ini_), expected);
  CasOptions = 0;
  ReadCasOptions(ini_.c_str());
  EXPECT_EQ(CasOptions, 21);
  EXPECT_EQ(reliability::NamesIn(dir_), std::vector<std::string>{"refimport.ini"});
}

// A path of 4,000 characters is used in full for reading and rewriting.
TEST_F(CasReliabilityTest, APathOfFourThousandCharacters) {
  const std::string ini = reliability::PathOfLength(dir_, 4000);
  ASSERT_EQ(ini.size(), 4000u);
  WriteFile(ini, "[CA]\r\nOpts=4\r\n");
  ReadCasOptions(ini.c_str());
  EXPECT_EQ(CasOptions, 4);
  CasOptions = 6;
  WriteCasOptions(ini.c_str());
  EXPECT_EQ(ReadFile(ini), "[CA]\r\nOpts=6\r\n");
  EXPECT_EQ(reliability::NamesIn(fs::path(ini).parent_path().string()).size(), 1u);
}

// A name as long as a name may be: the replacement and the lock file get
// short names of their own, and neither is left.
TEST_F(CasReliabilityTest, ANameOf255Characters) {
  const std::string ini = dir_ + "/" + std::string(255, 'n');
  WriteFile(ini, "[CA]\r\nOpts=4\r\n");
  CasOptions = 6;
  WriteCasOptions(ini.c_str());
  EXPECT_EQ(ReadFile(ini), "[CA]\r\nOpts=6\r\n");
  EXPECT_EQ(reliability::NamesIn(dir_), std::vector<std::string>{std::string(255, 'n')});
}

// A settings file that is a directory stops with the box (access denied: no
// replacement is begun for what is not a regular file); the directory and its
// folder stay as they were.
TEST_F(CasReliabilityDeathTest, ASettingsFileThatIsADirectoryStopsAndChangesNothing) {
  fs::create_directory(ini_);
  EXPECT_EXIT(WriteCasOptions(ini_.c_str()), ::testing::ExitedWithCode(5), "Runtime error 005 at ");
  EXPECT_TRUE(fs::is_directory(ini_));
  EXPECT_EQ(reliability::NamesIn(dir_), std::vector<std::string>{"refimport.ini"});
}

// A settings file behind a symbolic link: the link stays, its target gets
// the new content, and the options come back through the link.
TEST_F(CasReliabilityTest, ASettingsFileBehindALinkKeepsTheLink) {
  fs::create_directory(dir_ + "/real");
  WriteFile(dir_ + "/real/settings.ini", "[CA]\r\nOpts=1\r\n");
  fs::create_symlink("real/settings.ini", ini_);
  CasOptions = 3;
  WriteCasOptions(ini_.c_str());
  EXPECT_TRUE(fs::is_symlink(ini_));
  EXPECT_EQ(ReadFile(dir_ + "/real/settings.ini"), "[CA]\r\nOpts=3\r\n");
  CasOptions = 0;
  ReadCasOptions(ini_.c_str());
  EXPECT_EQ(CasOptions, 3);
}

// A link whose target does not exist yet: the rewrite creates the target and
// keeps the link, as the profile routines do.
TEST_F(CasReliabilityTest, ALinkToAMissingSettingsFileGetsItsTargetCreated) {
  fs::create_directory(dir_ + "/real");
  fs::create_symlink("real/settings.ini", ini_);
  CasOptions = 3;
  WriteCasOptions(ini_.c_str());
  EXPECT_TRUE(fs::is_symlink(ini_));
  EXPECT_EQ(ReadFile(dir_ + "/real/settings.ini"), "\r\n[CA]\r\nOpts=3\r\n");
  EXPECT_EQ(reliability::NamesIn(dir_ + "/real"), std::vector<std::string>{"settings.ini"});
}

// Every file operation of the rewrite failing in turn (a full disk at each
// write, a read-only folder at the creation), and a kill before each: the
// settings file keeps its previous content byte for byte, no temporary is
// left after a failure, and a killed rewrite leaves the old or the new file.
TEST_F(CasReliabilityTest, EveryFaultPointOfTheRewriteLosesNothing) {
  std::string old = "[Paths]\r\n  Data=C:\\DATA  \r\n\r\n[CA]\r\nLast=abc\r\nOpts=3\r\n\r\n [Other] \r\n";
  for (int i = 0; i < 40; ++i) old += "Key" + std::to_string(i) + "=" + std::string(20, 'v') + "\r\n";
  for (const bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "an existing file" : "a missing file");
    const auto prepare = [&] {
      for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
      if (exists) WriteFile(ini_, old);
    };
    const auto rewrite = [&] {
      CasOptions = 21;
      WriteCasOptions(ini_.c_str());
    };
    const auto failed = [](int status) { return WEXITSTATUS(status) != 0; };
    const reliability::FaultReport report =
        reliability::CheckEveryFaultPoint(dir_, ini_, prepare, rewrite, failed);
    EXPECT_GE(report.points, exists ? 10 : 6);
    EXPECT_GE(report.failed, report.points - 1);  // only syncing the folder after the rename may fail unseen
    EXPECT_LE(report.strays, exists ? 1 : 0);
    std::printf("[ fault points ] casfilter rewrite of %s file: %d operations, %d failed, %d killed, "
                "%d left a name\n",
                exists ? "an existing" : "a missing", report.points, report.failed, report.killed, report.strays);
  }
}

// Separate processes rewriting one settings file at the same moment: one ISI
// options change racing twenty CAS rewrites that change nothing, and one CAS
// change racing twenty ISI rewrites that change nothing, every round started
// together through a pipe. The one change is in the file afterwards, every
// time: the rewrites' lock lets none of them copy content that is old by then.
TEST_F(CasReliabilityTest, ConcurrentRewritesNeverUndoAnotherProcesssChange) {
  constexpr int Rounds = 8;
  constexpr int Racers = 20;
  int kept = 0;
  for (int round = 0; round < Rounds; ++round) {
    for (const bool isiChanges : {true, false}) {
      SCOPED_TRACE("round " + std::to_string(round) + (isiChanges ? ", the ISI change" : ", the CAS change"));
      WriteFile(ini_, "[Paths]\r\nData=x\r\n[CA]\r\nOpts=1\r\n[BIDS]\r\nOpts=7\r\n");
      int gate[2];
      ASSERT_EQ(pipe(gate), 0);
      std::vector<pid_t> children;
      const auto spawn = [&](const std::function<int()>& body) {
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
          close(gate[1]);
          char c;
          (void)!read(gate[0], &c, 1);  // until the parent opens the gate
          _exit(body());
        }
        children.push_back(pid);
      };
      const auto casRewrite = [this](std::int16_t options) {
        return [this, options] {
          CasOptions = options;
          WriteCasOptions(ini_.c_str());
          return 0;
        };
      };
      const auto isiRewrite = [this](const char* value) {
        return [this, value] { return platform::WritePrivateProfileString("BIDS", "Opts", value, ini_.c_str()) == 1 ? 0 : 1; };
      };
      const std::int16_t casValue = isiChanges ? 1 : static_cast<std::int16_t>(100 + round);
      const char* isiValue = isiChanges ? "5" : "7";
      spawn(isiChanges ? std::function<int()>(isiRewrite(isiValue)) : std::function<int()>(casRewrite(casValue)));
      for (int i = 0; i < Racers; ++i)
        spawn(isiChanges ? std::function<int()>(casRewrite(casValue)) : std::function<int()>(isiRewrite(isiValue)));
      close(gate[0]);
      close(gate[1]);
      for (const pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      }
      CasOptions = 0;
      ReadCasOptions(ini_.c_str());
      const bool both = CasOptions == casValue &&
                        platform::GetPrivateProfileInt("BIDS", "Opts", 0, ini_.c_str()) == std::stoul(isiValue);
      EXPECT_TRUE(both) << ReadFile(ini_);
      kept += both;
      EXPECT_NE(ReadFile(ini_).find("Data=x\r\n"), std::string::npos);
      EXPECT_EQ(reliability::NamesIn(dir_), std::vector<std::string>{"refimport.ini"});
    }
  }
  std::printf("[ concurrency ] one change against %d rewrites, %d rounds each way: kept in %d of %d\n", Racers,
              Rounds, kept, 2 * Rounds);
}

}  // namespace
