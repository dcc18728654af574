// Front ends render boxes and dialogs and deliver the user's keys; the dialog
// manager (dialog_window.h) does everything else. Three of them:
//  - BatchFrontEnd, for runs without a terminal: prints each message box to
//    standard error and answers its default button; dialogs receive Enter
//    (then Escape if they stay open; if even that leaves one open it ends -1),
//    and each such dialog is noted on standard error unless quiet.
//  - TerminalFrontEnd: ncurses on the controlling terminal (/dev/tty, so that
//    standard output may be a pipe); each dialog is drawn at its own layout,
//    one character cell for 4 by 8 dialog units, wider where its texts need
//    it and the terminal has room. On a terminal too small for the dialog it
//    says so instead, takes no keys but redraws when the terminal is resized.
//    Keys: Tab, Shift+Tab, Space,
//    Enter, Escape, a letter or Alt+letter for a mnemonic; Close is F4 or
//    Ctrl+W. Arrows move like Tab and Shift+Tab.
//  - ScriptedFrontEnd: takes its keys from a list of names (keys.h), shared by
//    boxes and dialogs in the order they are shown; when the list runs out it
//    answers as the batch one does. It keeps the screen as text, for tests.
//
// The host picks one with MakeFrontEnd and installs it with SetFrontEnd.
#pragma once
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/messagebox.h"

#pragma GCC visibility push(default)
namespace platform {

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // Answers the id of the button chosen, 0 when the box could not be shown.
  virtual int ShowMessageBox(const MessageBoxRequest& box) = 0;
  // Delivers keys to the open dialog until it has ended (dialog.Ended()).
  virtual void RunDialog(DialogWindow& dialog) = 0;
};

// True when the window a front end is given to run is a message box laid out
// as a dialog, false for a plug-in's own dialog.
bool IsMessageBox(const DialogWindow& window) noexcept;

// The front end every box and dialog goes to; the batch one unless set.
FrontEnd& CurrentFrontEnd() noexcept;
// Installs a front end (null: back to the batch one); answers the previous one.
FrontEnd* SetFrontEnd(FrontEnd* frontEnd) noexcept;

// Scripted when keys are given (a text of key names separated by blanks);
// else the terminal when the controlling terminal can be opened and standard
// input or standard error is a terminal; else batch. Quiet: no note of the
// dialogs answered without a person.
std::unique_ptr<FrontEnd> MakeFrontEnd(const std::optional<std::string>& keys, bool quiet = false);

class BatchFrontEnd : public FrontEnd {
 public:
  explicit BatchFrontEnd(bool quiet = false) : quiet_(quiet) {}
  int ShowMessageBox(const MessageBoxRequest& box) override;
  void RunDialog(DialogWindow& dialog) override;

 private:
  bool quiet_;
};

class ScriptedFrontEnd : public FrontEnd {
 public:
  explicit ScriptedFrontEnd(std::vector<std::string> keys, bool quiet = false);
  // Splits a text of key names separated by blanks.
  static std::vector<std::string> ParseKeys(const std::string& text);

  int ShowMessageBox(const MessageBoxRequest& box) override;
  void RunDialog(DialogWindow& dialog) override;

  bool HasKeys() const { return !keys_.empty(); }
  std::string NextKey();
  // Every box shown, in order.
  const std::vector<MessageBoxRequest>& Shown() const { return shown_; }
  // The topmost window as drawn after the last key (plain characters, one
  // line per row, as the terminal lays it out); "" before the first window.
  const std::string& Screen() const { return screen_; }
  // Lays windows out as a terminal of this many cells does (0: no limit, at
  // first), with its notice for a window that does not fit.
  void SetScreenSize(int width, int height) {
    width_ = width;
    height_ = height;
  }
  // Each window as drawn when it opened, in order.
  const std::vector<std::string>& Opened() const { return opened_; }

 private:
  std::deque<std::string> keys_;
  std::vector<MessageBoxRequest> shown_;
  std::string screen_;
  std::vector<std::string> opened_;
  BatchFrontEnd batch_;
  int width_ = 0;
  int height_ = 0;
};

class TerminalFrontEnd : public FrontEnd {
 public:
  explicit TerminalFrontEnd(bool quiet = false);
  ~TerminalFrontEnd() override;
  // True when the controlling terminal can be opened.
  static bool Available();

  int ShowMessageBox(const MessageBoxRequest& box) override;
  void RunDialog(DialogWindow& dialog) override;

 private:
  struct Screen;
  std::unique_ptr<Screen> screen_;
  std::vector<DialogWindow*> open_;  // bottom to top
  BatchFrontEnd batch_;              // when the terminal cannot be used
};

}  // namespace platform
#pragma GCC visibility pop
