// refimport in a real terminal: each dialog is drawn with its caption, its
// controls' texts and check marks, and keys typed there reach the settings
// file and the import; a terminal is never taken for an input.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/run.h"
#include "support/tmux.h"
#include "support/temp_dir.h"

namespace {

// Drives refimport inside a tmux pane and checks what a user would see, what the settings and
// output files then hold, and how the process ends. A test writes a settings file, starts the
// command, and waits for a text on the screen before it types, since the program draws in its own
// time. WaitForEnd comes before files are read, because the command may still be writing until
// then. The fixture keeps the paths of the files made and removes them after the test.
class TerminalRefimport : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running; TearDown still runs, with no files to
    // remove.
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed; run scripts/bootstrap";
  }
  void TearDown() override {
    for (const std::string& f : files_) std::remove(f.c_str());
  }
  std::string Ini(const std::string& content) {
    files_.push_back(TempSettings(content));
    return files_.back();
  }
  // The arguments go to the shell unquoted, which lets a caller add a redirection but leaves any
  // quoting to the caller.
  static std::string Refimport(const std::string& args) { return std::string(BIN_DIR) + "/refimport " + args; }

  std::vector<std::string> files_;
};

// Takes one snapshot and doesn't wait, so call it after Shows has seen the dialog. A missing text
// doesn't end the test, and the others are still looked for.
void ExpectShown(const TmuxSession& terminal, std::initializer_list<const char*> texts) {
  const std::string screen = terminal.Screen();
  for (const char* text : texts) EXPECT_NE(screen.find(text), std::string::npos) << text << " in\n" << screen;
}

TEST_F(TerminalRefimport, NoFileWithATerminalAsStandardInputIsAUsageError) {
  // The shell prints the status after refimport has ended, so once it shows, the error message is
  // on the screen too.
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
  // Opts=5 is 1 + 4, which checks the first and third boxes and leaves the second clear.
  ExpectShown(terminal, {"[X] Add \"unread\" keyword", "[ ] Convert fields to lower case",
                         "[X] Add document type as a keyword", "<[Ok]>", "< Cancel >", "Version 1.21"});
  terminal.Type("c");
  // Waiting for the mark shows that the key was handled before Enter closes the dialog. The second
  // box adds 2, so 5 becomes 7.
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
  // This also proves that Escape closed nothing, as a closed dialog could not take the key. The
  // fifth box is worth 16, so 5 becomes 21.
  ASSERT_TRUE(terminal.Shows("[X] Truncation alert")) << terminal.Screen();
  terminal.Type("o");
  terminal.WaitForEnd();
  EXPECT_EQ(ReadFile(ini), "[CA]\r\nOpts=21\r\n");
}

TEST_F(TerminalRefimport, TheSelectiveImportDialogDuringAnImport) {
  const std::string ini = Ini("[CA]\r\nOpts=1\r\n");
  // Built on the unique name of the settings file, so the output gets a name of its own as well.
  const std::string out = ini + ".jsonl";
  files_.push_back(out);
  // Standard output goes to the file, yet the dialog must still appear on the terminal.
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
  // The second record comes out with both authors in one slot, parted by CR LF, which JSON writes
  // as escapes. The skipped first record must leave no trace, and Stop at the third gives the
  // record of status 2.
  EXPECT_NE(dump.find("{\"status\":0,\"kind\":0,\"slots\":[\"Beta, B.\\r\\nGamma, C.\""), std::string::npos)
      << dump;
  EXPECT_NE(dump.find("{\"status\":2,"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("First record"), std::string::npos) << dump;
}

// Ctrl-C, TERM and HUP while a dialog is open: the terminal gets back the
// modes it had, leaves the alternate screen with the cursor shown, and the
// process ends by the signal; with -o nothing is left beside the output.
TEST_F(TerminalRefimport, ASignalInADialogLeavesTheTerminalAsItWas) {
  struct Case {
    const char* name;
    int signal;
    bool typed;  // Ctrl-C typed on the terminal, else sent with kill
    std::string args;
    const char* shown;
  };
  const std::string ini = Ini("[CA]\r\nOpts=1\r\n");
  const std::string options = "options --filter cas --settings " + ini;
  const std::string import = "--quiet --settings " + ini + " -o out.ris " + FixturePath("dialogs/three.CA");
  const Case cases[] = {
      {"Ctrl-C in the selective import", SIGINT, true, import, "First record title"},
      {"TERM in the options dialog", SIGTERM, false, options, "Chemical Abstracts Options"},
      {"HUP in the selective import", SIGHUP, false, import, "First record title"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the terminal, so the tmux server is killed before the folder it works in is
    // removed.
    const TempDir temp("refimport-signal");
    const std::string& dir = temp.Path();
    // The shell takes no part in Ctrl-C; refimport runs in its place (exec)
    // so that its process id is known.
    TmuxSession terminal("cd " + dir + " && stty -g > before; trap true INT; sh -c 'echo $$ > pid; exec " +
                         Refimport(c.args) + "'; echo $? > status; stty -g > after");
    ASSERT_TRUE(terminal.Started());
    ASSERT_TRUE(terminal.Shows(c.shown)) << terminal.Screen();
    // A typed Ctrl-C reaches the shell as well as refimport. The shell traps it instead of
    // ignoring it, because an ignored signal would stay ignored in refimport, while a trapped one
    // returns to its default there. For kill, the pid file is complete by now, since it's written
    // before refimport starts.
    if (c.typed)
      terminal.Type("C-c");
    else
      kill(std::stoi(ReadFile(dir + "/pid")), c.signal);
    terminal.WaitForEnd();
    // The shell reports death by a signal as 128 plus its number, so SIGINT, which is 2, gives
    // 130. A normal exit after catching the signal would be expected to give another value.
    EXPECT_EQ(ReadFile(dir + "/status"), std::to_string(128 + c.signal) + "\n");
    EXPECT_EQ(ReadFile(dir + "/after"), ReadFile(dir + "/before")) << "the terminal's modes";
    // The pane can still be asked after the end, because the session sleeps on once the command is
    // done.
    EXPECT_EQ(terminal.Format("#{alternate_on} #{cursor_flag} #{keypad_flag}"), "0 1 0\n")
        << "alternate screen, cursor shown, keypad mode";
    EXPECT_EQ(terminal.Screen().find(c.shown), std::string::npos) << terminal.Screen();
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) left.push_back(entry.path().filename());
    // Directory order is unspecified, hence the sort. The four names are the shell's own files, so
    // an out.ris or a partial output beside it would fail the comparison.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"after", "before", "pid", "status"}));
  }
}

}  // namespace
