// The platform's care for the terminal: texts with their control characters
// made visible, and the terminal put back before a signal ends the process.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

#include "platform/frontend.h"
#include "platform/terminal_signals.h"
#include "platform/visible.h"

namespace {

// Checks how text is made harmless for display on a terminal and how held restores run when a
// signal arrives. Tables of VisibleCase feed VisibleText and VisibleAnsiText, and a box printed by
// BatchFrontEnd shows the same escapes in use. The death tests hold restores and raise a signal in
// a child process; the words that Say writes to stderr tell which functions ran and in which
// order. The last test changes signal actions in the test process itself and has to put them back.
struct VisibleCase {
  const char* name;
  std::string in;
  bool keepLineFeeds;
  std::string out;
};

TEST(VisibleText, ControlsBecomeEscapesAndEverythingElseStays) {
  const VisibleCase cases[] = {
      {"plain text", "M\xc3\xbcller \xe2\x82\xac \xf0\x9f\x98\x80 C:\\dir 50%", false,
       "M\xc3\xbcller \xe2\x82\xac \xf0\x9f\x98\x80 C:\\dir 50%"},
      {"ESC and BEL", "\x1b]0;title\x07\x1b[2J", false, "\\x1b]0;title\\x07\\x1b[2J"},
      {"other C0 controls and DEL", std::string("\0\t\r\x7f", 4), false, "\\x00\\x09\\x0d\\x7f"},
      {"a line feed escaped", "a\nb", false, "a\\x0ab"},
      {"a line feed kept", "a\nb\r", true, "a\nb\\x0d"},
      {"C1 controls", "\xc2\x80 \xc2\x9b" "31m \xc2\x9d \xc2\x9f \xc2\xa0", false,
       "\\u0080 \\u009b31m \\u009d \\u009f \xc2\xa0"},
      {"bytes that are not UTF-8", "\x9b \xff \xe9t\xe9 \xc0\x80 \xed\xa0\x80 \xe2\x82", false,
       "\\x9b \\xff \\xe9t\\xe9 \\xc0\\x80 \\xed\\xa0\\x80 \\xe2\\x82"},
  };
  for (const VisibleCase& c : cases) EXPECT_EQ(platform::VisibleText(c.in, c.keepLineFeeds), c.out) << c.name;
}

TEST(VisibleText, WindowsTextBecomesUtf8WithItsControlsEscaped) {
  // Here each byte is one Windows-1252 character, so 0x80 is the euro sign and 0x9b a quotation
  // mark. Read as UTF-8, both would have been escaped.
  const VisibleCase cases[] = {
      {"letters and signs", "M\xfcller \x80 \x9b \x8a", false, "M\xc3\xbcller \xe2\x82\xac \xe2\x80\xba \xc5\xa0"},
      {"the undefined bytes are C1 controls", "\x81\x8d\x8f\x90\x9d", false,
       "\\u0081\\u008d\\u008f\\u0090\\u009d"},
      {"C0 controls", "\x1b[31m\x07\n", false, "\\x1b[31m\\x07\\x0a"},
      {"a line feed kept", "a\nb", true, "a\nb"},
  };
  for (const VisibleCase& c : cases)
    EXPECT_EQ(platform::VisibleAnsiText(c.in, c.keepLineFeeds), c.out) << c.name;
}

TEST(BatchFrontEnd, PrintsABoxWithItsControlsMadeVisible) {
  platform::MessageBoxRequest box;
  box.caption = "Truncated\x1b[2J";
  // CR LF and a lone CR each come out as one line feed instead of an escape. The byte 0x9d has no
  // character in Windows-1252 and appears as a C1 control.
  box.text = "Smith\x1b]0;owned\x07\r\nJones\x9d\rLee";
  ::testing::internal::CaptureStderr();
  platform::BatchFrontEnd().ShowMessageBox(box);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[Truncated\\x1b[2J] Smith\\x1b]0;owned\\x07\nJones\\u009d\nLee\n  (answered OK)\n");
}

// Restores that say they ran, and a handler of the program's own.
void Say(const char* text) {
  // Called from signal handlers, where write is allowed and stdio is not. The test has nothing to
  // do about a failure, so both outcomes return.
  if (write(STDERR_FILENO, text, std::strlen(text)) < 0) return;
}
void FirstRestore() { Say("first "); }
void SecondRestore() { Say("second "); }
extern "C" void ProgramsHandler(int) {
  Say("program's handler");
  // Code 3 tells an end through this handler from death by the default action and from the 0 that
  // follows a raise that returned.
  _exit(3);
}

TEST(TerminalRestoreDeathTest, RunsBeforeTheSignalEndsTheProcess) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    EXPECT_EXIT(
        {
          platform::HoldTerminalRestore(&FirstRestore);
          raise(signal);
          _exit(0);
        },
        ::testing::KilledBySignal(signal), "first");
  }
}

TEST(TerminalRestoreDeathTest, RunsNewestFirstThenTheHandlerThatWasThere) {
  // The program's handler is installed first and therefore runs last, after the restore held
  // second and the one held first. The dot in the pattern stands for the apostrophe.
  EXPECT_EXIT(
      {
        std::signal(SIGTERM, &ProgramsHandler);
        platform::HoldTerminalRestore(&FirstRestore);
        platform::HoldTerminalRestore(&SecondRestore);
        raise(SIGTERM);
        _exit(0);
      },
      ::testing::ExitedWithCode(3), "second first program.s handler");
}

// A handler installed after the restore was held, which passes the signal on
// to the one it found (as the removal of temporaries does).
struct sigaction foundByLater {};
extern "C" void LaterHandler(int signal, siginfo_t* info, void* context) {
  Say("later ");
  // Calls through the three-argument member, so the action found must have been a handler of that
  // form. The restore has to be held before this handler is installed: the default action is no
  // function that could be called.
  foundByLater.sa_sigaction(signal, info, context);
}

TEST(TerminalRestoreDeathTest, AHandlerInstalledOnTopStillEndsTheProcessAfterTheRelease) {
  // After the release the platform's handler can still be reached through foundByLater. It must
  // then run no restore, which the anchored pattern checks, and still let the signal end the
  // process.
  EXPECT_EXIT(
      {
        platform::HoldTerminalRestore(&FirstRestore);
        struct sigaction later {};
        later.sa_sigaction = &LaterHandler;
        later.sa_flags = SA_SIGINFO;
        sigfillset(&later.sa_mask);
        sigaction(SIGTERM, &later, &foundByLater);
        platform::ReleaseTerminalRestore(&FirstRestore);
        raise(SIGTERM);
        _exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "^later $");
}

TEST(TerminalRestore, ReleasedPutsTheHandlerBackAndAnIgnoredSignalStaysIgnored) {
  std::signal(SIGTERM, &ProgramsHandler);
  std::signal(SIGHUP, SIG_IGN);
  platform::HoldTerminalRestore(&FirstRestore);
  platform::HoldTerminalRestore(&SecondRestore);
  // Released in the order they were held, not newest first, so a release must find its own entry.
  platform::ReleaseTerminalRestore(&FirstRestore);
  struct sigaction now {};
  sigaction(SIGHUP, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_NE(now.sa_handler, &ProgramsHandler) << "one restore is still held";
  platform::ReleaseTerminalRestore(&SecondRestore);
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, &ProgramsHandler);
  // Signal actions belong to the whole process, so later tests get the defaults back.
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGHUP, SIG_DFL);
}

}  // namespace
