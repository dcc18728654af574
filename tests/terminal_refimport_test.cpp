// refimport in a real terminal: each dialog is drawn with its caption, its
// controls' texts and check marks, and keys typed there reach the settings
// file and the import; a terminal is never taken for an input.
#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/run.h"
#include "support/tmux.h"

namespace {

class TerminalRefimport : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed; run scripts/bootstrap";
  }
  void TearDown() override {
    for (const std::string& f : files_) std::remove(f.c_str());
  }
  std::string Ini(const std::string& content) {
    files_.push_back(TempSettings(content));
    return files_.back();
  }
  static std::string Refimport(const std::string& args) { return std::string(BIN_DIR) + "/refimport " + args; }

  std::vector<std::string> files_;
};

void ExpectShown(const TmuxSession& terminal, std::initializer_list<const char*> texts) {
  const std::string screen = terminal.Screen();
  for (const char* text : texts) EXPECT_NE(screen.find(text), std::string::npos) << text << " in\n" << screen;
}

TEST_F(TerminalRefimport, NoFileWithATerminalAsStandardInputIsAUsageError) {
  TmuxSession terminal(Refimport("--settings " + Ini("")) + "; echo status=$?");
  ASSERT_TRUE(terminal.Started());
  ASSERT_TRUE(terminal.Shows("status=2")) << terminal.Screen();
  ExpectShown(terminal, {"no input file"});
}

TEST_F(TerminalRefimport, TheBidsOptionsDialog) {
  const std::string ini = Ini("[BIDS]\r\nOpts=5\r\n");
  TmuxSession terminal(Refimport("options --filter isi --settings " + ini));
  ASSERT_TRUE(terminal.Started());
  ASSERT_TRUE(terminal.Shows("BIDS Import options")) << terminal.Screen();
  ExpectShown(terminal, {"[X] Add \"unread\" keyword", "[ ] Convert fields to lower case",
                         "[X] Add document type as a keyword", "<[Ok]>", "< Cancel >", "Version 1.21"});
  terminal.Type("c");
  ASSERT_TRUE(terminal.Shows("[X] Convert fields")) << terminal.Screen();
  terminal.Type("Enter");
  terminal.WaitForEnd();
  EXPECT_EQ(ReadFile(ini), "[BIDS]\r\nOpts=7\r\n");
}

TEST_F(TerminalRefimport, TheChemicalAbstractsOptionsDialog) {
  const std::string ini = Ini("[CA]\r\nOpts=5\r\n");
  TmuxSession terminal(Refimport("options --filter cas --settings " + ini));
  ASSERT_TRUE(terminal.Started());
  ASSERT_TRUE(terminal.Shows("Chemical Abstracts Options")) << terminal.Screen();
  ExpectShown(terminal, {"Chemical Abstracts import filter", "Version 1.10", "[X] Selective import",
                         "[ ] Document type as keyword", "[X] Language as keyword", "[ ] Source as keyword",
                         "[ ] Truncation alert", "< OK >", "< Abort >"});
  terminal.Type("Escape");  // Escape leaves this dialog open
  terminal.Type("t");
  ASSERT_TRUE(terminal.Shows("[X] Truncation alert")) << terminal.Screen();
  terminal.Type("o");
  terminal.WaitForEnd();
  EXPECT_EQ(ReadFile(ini), "[CA]\r\nOpts=21\r\n");
}

TEST_F(TerminalRefimport, TheSelectiveImportDialogDuringAnImport) {
  const std::string ini = Ini("[CA]\r\nOpts=1\r\n");
  const std::string out = ini + ".jsonl";
  files_.push_back(out);
  TmuxSession terminal(Refimport("--quiet --format raw --settings " + ini + " " +
                                 FixturePath("dialogs/three.CA") + " > " + out));
  ASSERT_TRUE(terminal.Started());
  ASSERT_TRUE(terminal.Shows("First record title")) << terminal.Screen();
  ExpectShown(terminal, {"Selective import", "Title:", "Author(s):", "Keywords:", "Journal:", "Alpha, A.",
                         "J. Chem.", "zeolite", "Import", "Next", "Stop"});
  terminal.Type("n");
  ASSERT_TRUE(terminal.Shows("Second record title")) << terminal.Screen();
  ExpectShown(terminal, {"Beta, B.", "Gamma, C."});
  terminal.Type("Enter");  // Import, the default button
  ASSERT_TRUE(terminal.Shows("Third record title")) << terminal.Screen();
  ExpectShown(terminal, {"Unknown!"});
  terminal.Type("s");
  terminal.WaitForEnd();
  const std::string dump = ReadFile(out);
  EXPECT_NE(dump.find("{\"status\":0,\"kind\":0,\"slots\":[\"Beta, B.\\r\\nGamma, C.\""), std::string::npos)
      << dump;
  EXPECT_NE(dump.find("{\"status\":2,"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("First record"), std::string::npos) << dump;
}

}  // namespace
