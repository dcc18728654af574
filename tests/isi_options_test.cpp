// The BIDS (ISI) options dialog, driven through the loaded plug-in with the
// scripted front end.
#include <gtest/gtest.h>

#include "input.h"
#include "platform/dialog.h"
#include "platform/frontend.h"
#include "platform/profile.h"
#include "plugin.h"
#include "reference.h"
#include "support/fixtures.h"
#include "support/plugin_harness.h"
#include "support/run.h"

namespace {

class IsiOptionsTest : public LoadedPluginTest {
 protected:
  IsiOptionsTest() : LoadedPluginTest("isi") {}

  Reference FirstReference(const std::string& ini) {
    InputFile input(FixturePath("isi/zeolites.isi"));
    return CopyRecord(plugin_->loadRef(1, &input.Record(), ini.c_str()), plugin_->SlotCount());
  }
};

TEST_F(IsiOptionsTest, TheDialogShowsItsCaptionControlsAndStoredBits) {
  const std::string screen = RunOptions(Ini("[BIDS]\r\nOpts=5\r\n"), "Escape");
  for (const char* text : {"BIDS Import options", "keyword to each", "Convert fields to lower case",
                           "Add document type as a keyword", "Ok", "Cancel", "Version 1.21"})
    EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
  EXPECT_NE(screen.find("[X] Add \"unread\""), std::string::npos) << screen;
  EXPECT_NE(screen.find("[ ] Convert"), std::string::npos) << screen;
  EXPECT_NE(screen.find("[X] Add document"), std::string::npos) << screen;
}

TEST_F(IsiOptionsTest, OkWritesTheBoxesAsOneDigit) {
  struct Case {
    const char* stored;
    const char* keys;
    const char* written;
  };
  const std::vector<Case> cases = {
      {"", "c Enter", "5"},                     // all three set by default; lower case off
      {"[BIDS]\r\nOpts=0\r\n", "Enter", "0"},
      {"[BIDS]\r\nOpts=15\r\n", "Enter", "7"},  // bits above 0x04 are not kept
      {"[BIDS]\r\nOpts=0\r\n", "Space Tab Tab Space Enter", "5"},
      {"[BIDS]\r\nOpts=0\r\n", "U D Tab Space", "5"},  // Tab from box 104 to Ok, Space presses it
      {"[BIDS]\r\nOpts=7\r\n", "Shift+Tab Shift+Tab Space Enter", "7"},  // Space on Ok
  };
  for (const Case& c : cases) {
    const std::string ini = Ini(std::string("[Paths]\r\nData=x\r\n") + c.stored);
    RunOptions(ini, c.keys);
    EXPECT_EQ(platform::GetPrivateProfileInt("BIDS", "Opts", 99, ini.c_str()), std::stoul(c.written))
        << c.keys << "\n" << ReadFile(ini);
    EXPECT_NE(ReadFile(ini).find("[Paths]\r\nData=x\r\n"), std::string::npos) << ReadFile(ini);
  }
}

TEST_F(IsiOptionsTest, CancelEscapeAndCloseWriteNothing) {
  for (const char* keys : {"Tab Tab Tab Tab Enter", "Escape", "Close", "u Escape"}) {
    const std::string content = "[BIDS]\r\nOpts=2\r\n";
    const std::string ini = Ini(content);
    RunOptions(ini, keys);
    EXPECT_EQ(ReadFile(ini), content) << keys;
  }
}

TEST_F(IsiOptionsTest, TheDialogsValueIsWhatTheNextImportUses) {
  // Read by the dialog before the first import, then kept: the file changing
  // behind the library's back has no effect.
  const std::string ini = Ini("[BIDS]\r\nOpts=1\r\n");
  RunOptions(ini, "Escape");
  WriteFile(ini, "[BIDS]\r\nOpts=0\r\n");
  Reference first = FirstReference(ini);
  ASSERT_TRUE(first.Slot(9));
  EXPECT_EQ(first.Slot(9)->substr(0, 8), "unread\r\n");

  RunOptions(ini, "u Enter");  // the file holds 0 now: u sets box 101 again
  EXPECT_EQ(ReadFile(ini), "[BIDS]\r\nOpts=1\r\n");
}

}  // namespace
