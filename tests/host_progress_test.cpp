// The progress bar in a real terminal: refimport runs inside a private tmux
// server over a generated file of about 100 MB, and the pane shows the bar
// with the references counted, then the summary line.
#include <gtest/gtest.h>

#include <fstream>

#include "support/run.h"

namespace {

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
  if (!HaveProgram("tmux")) GTEST_SKIP() << "tmux is not installed; run scripts/bootstrap";
  const std::string tag = "refimport-progress-" + std::to_string(getpid());
  const std::string input = GenerateLargeIsiFile("/tmp/" + tag + ".isi");
  const std::string output = "/tmp/" + tag + ".ris";
  const std::string ini = TempSettings("");
  const std::string tmux = "tmux -L " + tag + " -f /dev/null";

  const std::string run = RefimportCommand({"--settings", ini, "-o", output, input}) + "; " + tmux +
                          " wait-for -S " + tag + "; sleep 600";
  ASSERT_EQ(RunShell(tmux + " new-session -d -x 100 -y 12 -s " + tag + " " + ShellQuote(run)).status, 0);
  RunShell(tmux + " wait-for " + tag);
  const RunResult screen = RunShell(tmux + " capture-pane -p -t " + tag);
  RunShell(tmux + " kill-server");

  EXPECT_NE(screen.out.find(" [####"), std::string::npos) << screen.out;
  EXPECT_NE(screen.out.find("] 100%  100.0 MB of 100.0 MB"), std::string::npos) << screen.out;
  EXPECT_NE(screen.out.find(" refs"), std::string::npos) << screen.out;
  EXPECT_NE(screen.out.find(" references, 0 skipped, 0 truncated"), std::string::npos) << screen.out;
  std::remove(input.c_str());
  std::remove(output.c_str());
  std::remove(ini.c_str());
}

}  // namespace
