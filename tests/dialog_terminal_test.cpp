// The terminal front end in a real terminal: tmux runs the demo program,
// the test reads the pane and types keys into it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "support/tmux.h"

namespace {

// The demo program in a terminal; it prints its result to a file.
class TerminalDialog : public ::testing::Test {
 protected:
  void SetUp() override { Start(100, 30); }
  void Start(int width, int height) {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    result_ = (std::filesystem::temp_directory_path() /
               ("dialog_test_" + std::to_string(getpid()) + ".out")).string();
    std::filesystem::remove(result_);
    terminal_ = std::make_unique<TmuxSession>(BIN_DIR "/dialog_demo > " + result_, width, height);
    ASSERT_TRUE(terminal_->Started());
  }
  void TearDown() override {
    terminal_.reset();
    if (!result_.empty()) std::filesystem::remove(result_);
  }

  std::string Pane() { return terminal_->Screen(); }
  void Send(const std::string& keys) { terminal_->Type(keys); }
  bool PaneShows(const std::string& text) { return terminal_->Shows(text); }
  std::string Result() {
    terminal_->WaitForEnd();
    std::ifstream in(result_);
    std::string line;
    std::getline(in, line);
    return line;
  }

  std::unique_ptr<TmuxSession> terminal_;
  std::string result_;
};

TEST_F(TerminalDialog, DrawsTheDialogAndTakesKeys) {
  ASSERT_TRUE(PaneShows(" Test ")) << Pane();
  const std::string pane = Pane();
  for (const char* text : {"Options:", "[ ] Alpha", "[X] Beta", "<[OK]>", "< Cancel >", "< Next >",
                           "[field"})
    EXPECT_NE(pane.find(text), std::string::npos) << text << " in\n" << pane;

  Send("a");  // the mnemonic toggles Alpha on
  EXPECT_TRUE(PaneShows("[X] Alpha")) << Pane();
  Send("Tab Space");  // focus on Beta, toggled off
  EXPECT_TRUE(PaneShows("[ ] Beta")) << Pane();
  Send("Enter");  // the default button
  EXPECT_EQ(Result(), "result=1 alpha=1 beta=0");
}

TEST_F(TerminalDialog, EscapeCancels) {
  ASSERT_TRUE(PaneShows(" Test ")) << Pane();
  Send("Escape");
  EXPECT_EQ(Result(), "result=2 alpha=0 beta=1");
}

// The test dialog needs 32 by 10 cells.
class SmallTerminalDialog : public TerminalDialog {
 protected:
  void SetUp() override { Start(24, 8); }
};

TEST_F(SmallTerminalDialog, SaysItIsTooSmallAndShowsTheDialogWhenItGrows) {
  ASSERT_TRUE(PaneShows("The terminal is too")) << Pane();
  EXPECT_NE(Pane().find("needs 32"), std::string::npos) << Pane();
  Send("Escape");  // not taken while the dialog cannot be seen
  terminal_->Resize(100, 30);
  ASSERT_TRUE(PaneShows(" Test ")) << Pane();
  EXPECT_EQ(Pane().find("The terminal is too"), std::string::npos) << Pane();
  Send("a");
  EXPECT_TRUE(PaneShows("[X] Alpha")) << Pane();
  Send("Enter");
  EXPECT_EQ(Result(), "result=1 alpha=1 beta=1");
}

}  // namespace
