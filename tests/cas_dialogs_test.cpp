// The Chemical Abstracts filter's dialogs, driven through the loaded plug-in
// with the scripted front end: "OPTIONS" through OPTS, "SELECT" during an
// import with selective import on.
#include <gtest/gtest.h>

#include "input.h"
#include "platform/frontend.h"
#include "plugin.h"
#include "reference.h"
#include "support/fixtures.h"
#include "support/plugin_harness.h"
#include "support/run.h"

namespace {

class CasDialogsTest : public LoadedPluginTest {
 protected:
  CasDialogsTest() : LoadedPluginTest("cas") {}

  // Every call over the file, the keys answering the dialogs; the screens
  // of the dialogs as they opened go to *screens.
  std::vector<Reference> Import(const std::string& file, const std::string& ini, const std::string& keys,
                                std::vector<std::string>* screens = nullptr) {
    platform::ScriptedFrontEnd scripted(platform::ScriptedFrontEnd::ParseKeys(keys));
    platform::FrontEnd* previous = platform::SetFrontEnd(&scripted);
    InputFile input(file);
    std::vector<Reference> refs;
    do {
      refs.push_back(CopyRecord(plugin_->loadRef(1, &input.Record(), ini.c_str()), plugin_->SlotCount()));
    } while (refs.back().status == 0 && refs.size() < 100);
    platform::SetFrontEnd(previous);
    if (screens != nullptr) *screens = scripted.Opened();
    return refs;
  }
};

bool Has(const std::string& screen, const std::string& text) { return screen.find(text) != std::string::npos; }

TEST_F(CasDialogsTest, TheOptionsDialogShowsTheStoredBitsByTheirOwnBoxes) {
  const std::string screen = RunOptions(Ini("[CA]\r\nOpts=37\r\n"), "a");  // 0x25: bits 0x01, 0x04, 0x20
  for (const char* text : {"Chemical Abstracts Options", "Chemical Abstracts import filter", "Version 1.10",
                           "[X] Selective import", "[ ] Document type as keyword", "[X] Language as keyword",
                           "[ ] Source as keyword", "[ ] Truncation alert", "OK", "Abort"})
    EXPECT_TRUE(Has(screen, text)) << text << "\n" << screen;
}

TEST_F(CasDialogsTest, TheWordTheOptionsDialogEndsWithIsWritten) {
  struct Case {
    const char* stored;
    const char* keys;
    const char* written;
  };
  const std::vector<Case> cases = {
      {"Opts=37", "o", "Opts=5"},                  // OK clears every bit above 0x10
      {"Opts=37", "a", "Opts=37"},                 // Abort keeps the word read, and still rewrites
      {"Opts=0", "s T Enter", "Opts=17"},          // mnemonics toggle; Enter without default is OK
      {"Opts=0", "Space Tab Space Tab Tab Tab Tab Space", "Opts=3"},  // Tab order: 101..105, OK
      {"Opts=0", "Escape Close d o", "Opts=2"},  // Escape and Close leave the dialog open
      {"Opts=-1", "a", "Opts=-1"},
  };
  for (const Case& c : cases) {
    const std::string ini = Ini(std::string("[Paths]\r\nData=x\r\n[CA]\r\n") + c.stored + "\r\n");
    RunOptions(ini, c.keys);
    EXPECT_EQ(ReadFile(ini), std::string("[Paths]\r\nData=x\r\n[CA]\r\n") + c.written + "\r\n") << c.keys;
  }
}

TEST_F(CasDialogsTest, TheNextImportReadsTheOptionsAgain) {
  const std::string ini = Ini("[CA]\r\nOpts=0\r\n");
  EXPECT_EQ(Import(FixturePath("dialogs/three.CA"), ini, "").size(), 3u);
  RunOptions(ini, "s o");  // selective import on
  const auto refs = Import(FixturePath("dialogs/three.CA"), ini, "n n n");
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_EQ(refs[0].status, 2);
}

TEST_F(CasDialogsTest, SelectiveImport) {
  const std::string ini = Ini("[CA]\r\nOpts=1\r\n");
  const std::string three = FixturePath("dialogs/three.CA");

  // Next on every record: one call, no reference, empty slots.
  auto refs = Import(three, ini, "n n n");
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_EQ(refs[0].status, 2);
  for (const auto& slot : refs[0].slots) EXPECT_EQ(slot, std::optional<std::string>("")) << "slots are emptied";

  // Escape and Close answer Stop.
  for (const char* keys : {"Escape", "Close"}) {
    refs = Import(three, ini, keys);
    ASSERT_EQ(refs.size(), 1u) << keys;
    EXPECT_EQ(refs[0].status, 2) << keys;
  }

  // Next on the first, Import on the second: the second in the same call.
  refs = Import(three, ini, "n i Enter");
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(refs[0].status, 0);
  EXPECT_EQ(refs[0].Slot(3), std::optional<std::string>("Second record title "));
  EXPECT_EQ(refs[1].status, 1);  // Enter presses Import, the default button
  EXPECT_EQ(refs[1].Slot(1), std::optional<std::string>("Unknown!"));

  // Stop on the last record gives no reference.
  refs = Import(three, ini, "i i s");
  ASSERT_EQ(refs.size(), 3u);
  EXPECT_EQ(refs[2].status, 2);
}

TEST_F(CasDialogsTest, TheSelectDialogShowsTheRecordAsItWillBeDelivered) {
  std::vector<std::string> screens;
  Import(FixturePath("dialogs/three.CA"), Ini("[CA]\r\nOpts=1\r\n"), "i i i", &screens);
  ASSERT_EQ(screens.size(), 3u);
  for (const char* text : {"Selective import", "Title:", "Author(s):", "Keywords:", "Journal:", "Volume:",
                           "No:", "Pages:", "First record title", "Alpha, A.", "J. Chem.", "zeolite",
                           "Import", "Next", "Stop"})
    EXPECT_TRUE(Has(screens[0], text)) << text << "\n" << screens[0];
  EXPECT_TRUE(Has(screens[1], "Gamma, C.")) << screens[1];
  EXPECT_TRUE(Has(screens[2], "Unknown!")) << screens[2];
}

}  // namespace
