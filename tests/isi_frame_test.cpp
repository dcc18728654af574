// The BIDS (ISI) library's start-up, options, memory and exit.
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include "support/fixtures.h"
#include "support/isi_harness.h"

namespace {

// Checks the library's shared state around a load: what start-up leaves in the globals, when
// LoadRef takes its options from a settings file, and what happens when the heap refuses a
// request. Tests write a settings file through the fixture, hand its path to LoadRef and then look
// at IsiOptions and IsiOptionsRead, which carry over from one load to the next within a test. The
// fixture deletes those files before the base class does its own clean-up.
class IsiFrameTest : public IsiTest {
 protected:
  std::string Settings(const std::string& content) {
    char name[] = "/tmp/isi-settings-XXXXXX";
    const int fd = mkstemp(name);
    close(fd);
    WriteFile(name, content);
    files_.push_back(name);
    return name;
  }
  void TearDown() override {
    for (const std::string& f : files_) std::remove(f.c_str());
    IsiTest::TearDown();
  }
  std::vector<std::string> files_;
};

const std::string OneRecord = CrLf({"Record 1", "-", "TI  TITLE", "DT  NOTE", ""});

TEST_F(IsiFrameTest, StartsWithBothBuffersAndTheOptionsNotRead) {
  EXPECT_NE(LineBuffer, nullptr);
  EXPECT_NE(WorkBuffer, nullptr);
  EXPECT_EQ(IsiOptions, OptionsNotRead);
  EXPECT_FALSE(IsiOptionsRead);
  EXPECT_STREQ(FormatName, "BIDS (ISI) Download format");
  // The list holds NULs inside it and ends with two, the written one and the literal's own.
  // Comparing by sizeof covers them all, where a plain string comparison would stop after the
  // first entry.
  static const char expected[] = "ISI text file (*.isi)\0*.ISI\0All files (*.*)\0*.*\0";
  EXPECT_EQ(std::string(FileSpecs, sizeof expected), std::string(expected, sizeof expected));
}

TEST_F(IsiFrameTest, TheOptionsAreReadOnceFromTheBidsSection) {
  // The Opts=0 under [Other] must be passed over, and the section and key must match despite their
  // case and spaces.
  const std::string ini = Settings("[Other]\r\nOpts=0\r\n[ bids ]\r\n opts = 2 \r\n");
  MemoryStream stream(OneRecord + OneRecord);
  EXPECT_EQ(Snapshot(*LoadRef(stream.Record(), ini.c_str()))[Title], std::optional<std::string>("Title"));
  EXPECT_EQ(IsiOptions, 2);
  WriteFile(ini, "[BIDS]\r\nOpts=0\r\n");  // changed behind the library's back: no effect
  LoadRef(stream.Record(), ini.c_str());
  EXPECT_EQ(IsiOptions, 2);
}

TEST_F(IsiFrameTest, WithoutAStoredValueTheOptionsAreSeven) {
  for (const std::string& content : {std::string(""), std::string("[BIDS]\r\nOther=1\r\n")}) {
    // Without this reset the second round would pass on the 7 kept from the first.
    IsiOptionsRead = false;
    MemoryStream stream(OneRecord);
    const IsiResult r = Snapshot(*LoadRef(stream.Record(), Settings(content).c_str()));
    EXPECT_EQ(IsiOptions, 7);
    EXPECT_EQ(r[Keywords], std::optional<std::string>("unread\r\nNote"));
  }
  IsiOptionsRead = false;
  MemoryStream stream(OneRecord);
  LoadRef(stream.Record(), "/nonexistent/dir/settings.ini");
  EXPECT_EQ(IsiOptions, 7);
}

// 65535 is a value like any other: read once, kept, every bit set.
TEST_F(IsiFrameTest, AStoredValueOf65535IsReadOnceLikeAnyOther) {
  const std::string ini = Settings("[BIDS]\r\nOpts=65535\r\n");
  MemoryStream stream(OneRecord + OneRecord);
  const IsiResult first = Snapshot(*LoadRef(stream.Record(), ini.c_str()));
  EXPECT_EQ(IsiOptions, 65535);
  EXPECT_TRUE(IsiOptionsRead);
  EXPECT_EQ(first[Title], std::optional<std::string>("Title"));
  WriteFile(ini, "[BIDS]\r\nOpts=1\r\n");
  LoadRef(stream.Record(), ini.c_str());
  EXPECT_EQ(IsiOptions, 65535);
}

TEST_F(IsiFrameTest, TheExitProcedureReleasesTheBuffersAndTheLastRecord) {
  IsiOptions = 7;
  MemoryStream stream(OneRecord);
  LoadRef(stream.Record(), "");
  EXPECT_GT(platform::GetHeapStats().blocksInUse, 2);
  // TearDown runs the exit procedures and checks that nothing is left.
}

using IsiFrameDeathTest = IsiFrameTest;

TEST_F(IsiFrameDeathTest, AFailedRequestAtStartUpIsRuntimeError203) {
  EXPECT_EXIT(
      {
        platform::HeapFailFrom(1);
        IsiStartup();
      },
      ::testing::ExitedWithCode(203), "Runtime error 203 at [0-9A-F]{4}:[0-9A-F]{4}\\.");
}

// The refusal is armed after the stream is built, so it hits a request made during the load.
TEST_F(IsiFrameDeathTest, AFailedRequestForAFieldIsRuntimeError203) {
  EXPECT_EXIT(
      {
        IsiOptions = 0;
        MemoryStream stream(OneRecord);
        platform::HeapFailFrom(1);
        LoadRef(stream.Record(), "");
      },
      ::testing::ExitedWithCode(203), "Runtime error 203 at ");
}

}  // namespace
