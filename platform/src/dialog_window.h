// The dialog manager's side of an open dialog: the controls' state, the focus,
// the key translation and the messages to the procedure. Front ends read it to
// draw and feed it keys; plug-ins only see the routines of dialog.h.
#pragma once
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/keys.h"
#include "platform/messagebox.h"

namespace platform {

class FrontEnd;

struct ControlState {
  const DialogControl* control;
  std::string text;   // as set; "&" still marks the mnemonic
  unsigned check = BST_UNCHECKED;
};

// The mnemonic of a text ("&x" gives 'x', lower-cased), '\0' when it has none;
// and the text as drawn, with the marks removed (*mnemonicAt: its index, or -1).
char MnemonicOf(const std::string& text);
std::string DisplayText(const std::string& text, int* mnemonicAt = nullptr);

class DialogWindow {
 public:
  DialogWindow(const DialogTemplate& dialogTemplate, WindowHandle owner, DialogProc proc);
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;

  // Sends WM_INITDIALOG, runs the front end's loop unless the dialog already
  // ended, sends WM_DESTROY; answers the EndDialog value.
  int RunModal(FrontEnd& frontEnd);

  void HandleKey(const Key& key);
  void End(int result);

  const DialogTemplate& Template() const { return template_; }
  WindowHandle Owner() const { return owner_; }
  const std::vector<ControlState>& Controls() const { return controls_; }
  ControlState* Find(int id);
  int Focus() const { return focus_; }  // index into Controls(), -1 for none
  int FocusedId() const;
  void SetFocusId(int id);  // ignored for an id that is not a tab stop
  bool Ended() const { return ended_; }
  int Result() const { return result_; }

  // Set when the window shows a message box (see messagebox_dialog.h).
  const MessageBoxRequest* Box() const { return box_; }
  void SetBox(const MessageBoxRequest* box) { box_ = box; }

 private:
  bool IsTabStop(int index) const;
  int NextTabStop(int from, int step) const;
  void Press(int index);
  void Command(int id);
  void Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

  const DialogTemplate& template_;
  WindowHandle owner_;
  DialogProc proc_;
  std::vector<ControlState> controls_;
  int focus_ = -1;
  bool ended_ = false;
  int result_ = -1;
  const MessageBoxRequest* box_ = nullptr;
};

// A usable template: a caption, a non-negative size and readable controls.
bool IsUsableTemplate(const DialogTemplate* dialogTemplate);

// How a front end answers a dialog with nobody to ask: Enter; if the dialog
// stays open, Escape; if it is still open, it ends with -1.
void AnswerUnattended(DialogWindow& dialog);

}  // namespace platform
