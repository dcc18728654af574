// The progress bar in a real terminal: refimport runs inside a private tmux
// server over a generated file of about 100 MB, and the pane shows the bar
// with the references counted, then only the summary line; a signal clears
// it. The amounts it shows are in units that suit the file's size.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "progress.h"
#include "support/run.h"
#include "support/tmux.h"
#include "support/temp_dir.h"

namespace {

TEST(ProgressBar, ShowsAmountsInTheUnitThatSuitsTheSize) {
  const struct {
    std::uint64_t bytes, scale;
    const char* shown;
  } cases[] = {
      {0, 0, "0 bytes"},          {300, 812, "300 bytes"},        {812, 812, "812 bytes"},
      {512, 2048, "0.5 KiB"},     {2048, 2048, "2.0 KiB"},        {1000000, 1000000, "976.6 KiB"},
      {0, 104857600, "0.0 MiB"},  {104857600, 104857600, "100.0 MiB"},
  };
  for (const auto& c : cases) EXPECT_EQ(ByteAmount(c.bytes, c.scale), c.shown) << c.bytes << " of " << c.scale;
}

std::string GenerateLargeIsiFile(const std::string& path) {
  const std::string record =
      "Record 1 of many\r\n"
      "----------------------------------------------------------------------\r\n"
      "TI  EFFECTS OF TEMPERATURE ON THE ADSORPTION OF WATER IN ZEOLITE NAX\r\n"
      "AU  M\xDCLLER, HJ;GARC\xCD" "A-L\xD3PEZ, F\r\n"
      "JN  JOURNAL OF PHYSICAL CHEMISTRY\r\nPY  1994\r\nVO  98\r\nPG  3205-3211\r\nDT  ARTICLE\r\n\r\n";
  std::string block;
  while (block.size() < (1u << 20)) block += record;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (int i = 0; i < 100; ++i) out << block;
  return path;
}

TEST(ProgressBar, ShowsOnTheTerminalWhileALargeFileIsRead) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed; run scripts/bootstrap";
  const std::string tag = "refimport-progress-" + std::to_string(getpid());
  const std::string input = GenerateLargeIsiFile("/tmp/" + tag + ".isi");
  const std::string output = "/tmp/" + tag + ".ris";
  const std::string ini = TempSettings("");

  TmuxSession terminal(RefimportCommand({"--settings", ini, "-o", output, input}), 100, 12);
  ASSERT_TRUE(terminal.Started());
  EXPECT_TRUE(terminal.Shows(" [#")) << terminal.Screen();
  const std::string running = terminal.Screen();
  terminal.WaitForEnd();
  const std::string screen = terminal.Screen();

  EXPECT_NE(running.find(" MiB of 100.0 MiB  "), std::string::npos) << running;
  EXPECT_NE(running.find(" refs"), std::string::npos) << running;
  EXPECT_NE(screen.find(" references, 0 skipped, 0 truncated"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("MiB of"), std::string::npos) << "the bar is cleared at the end:\n" << screen;
  std::remove(input.c_str());
  std::remove(output.c_str());
  std::remove(ini.c_str());
}

// Ctrl-C, TERM and HUP while the bar is shown: its line is cleared, the
// process ends by the signal, and the output's temporary file goes as well.
TEST(ProgressBar, ASignalClearsItsLine) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed; run scripts/bootstrap";
  struct Case {
    const char* name;
    int signal;
    bool typed;
  };
  const Case cases[] = {{"Ctrl-C", SIGINT, true}, {"TERM", SIGTERM, false}, {"HUP", SIGHUP, false}};
  const std::string records = ReadFile(FixturePath("isi/zeolites.isi"));
  const std::string ini = TempSettings("");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir temp("refimport-progress");
    const std::string& dir = temp.Path();
    const std::string input = dir + "/slow.isi";
    ASSERT_EQ(mkfifo(input.c_str(), 0600), 0);
    TmuxSession terminal("cd " + dir + " && trap true INT; sh -c 'echo $$ > pid; exec " +
                             RefimportCommand({"--settings", ini, "-o", "out.ris", input}) +
                             "'; echo $? > status",
                         100, 12);
    ASSERT_TRUE(terminal.Started());
    // The input comes in two parts; the bar shows from the second on, and
    // then the import waits for more. The first part passes the 64 KiB that
    // the host looks at before it reads on.
    const int fifo = open(input.c_str(), O_WRONLY);
    ASSERT_GE(fifo, 0);
    std::string first;
    while (first.size() <= 64 * 1024) first += records;
    ASSERT_EQ(write(fifo, first.data(), first.size()), static_cast<ssize_t>(first.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_EQ(write(fifo, records.data(), records.size()), static_cast<ssize_t>(records.size()));
    ASSERT_TRUE(terminal.Shows(" refs")) << terminal.Screen();
    if (c.typed)
      terminal.Type("C-c");
    else
      kill(std::stoi(ReadFile(dir + "/pid")), c.signal);
    terminal.WaitForEnd();
    close(fifo);
    EXPECT_EQ(ReadFile(dir + "/status"), std::to_string(128 + c.signal) + "\n");
    EXPECT_EQ(terminal.Screen().find(" refs"), std::string::npos) << terminal.Screen();
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"pid", "slow.isi", "status"}));
  }
  std::remove(ini.c_str());
}

}  // namespace
