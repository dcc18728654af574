// The terminal front end in a real terminal: tmux runs the demo program,
// the test reads the pane and types keys into it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

std::string Output(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

class TerminalDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    socket_ = "dialog_test_" + std::to_string(getpid());
    result_ = (std::filesystem::temp_directory_path() / (socket_ + ".out")).string();
    std::filesystem::remove(result_);
    const std::string command = "tmux -L " + socket_ + " -f /dev/null new-session -d -x 100 -y 30 '" +
                                BIN_DIR "/dialog_demo > " + result_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  void TearDown() override {
    if (socket_.empty()) return;
    std::system(("tmux -L " + socket_ + " kill-server >/dev/null 2>&1").c_str());
    std::filesystem::remove(result_);
  }

  std::string Pane() { return Output("tmux -L " + socket_ + " capture-pane -p 2>/dev/null"); }
  void Send(const std::string& keys) {
    std::system(("tmux -L " + socket_ + " send-keys " + keys).c_str());
  }
  // Waits (without a time limit of its own beyond the test's) until the pane shows text.
  bool PaneShows(const std::string& text) {
    for (int i = 0; i < 400; ++i) {
      if (Pane().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  }
  std::string Result() {
    for (int i = 0; i < 400; ++i) {
      std::ifstream in(result_);
      std::string line;
      if (std::getline(in, line) && !line.empty()) return line;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return "";
  }

  std::string socket_, result_;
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

}  // namespace
