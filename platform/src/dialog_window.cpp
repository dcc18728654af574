/*
 * Runs one modal dialog: keys from a front end become focus moves, check-box changes and messages
 * to the dialog procedure. RunModal sends WM_INITDIALOG, hands the window to the front end's loop
 * and sends WM_DESTROY on the way out. In between, HandleKey turns a key into a focus move, a
 * Press or a Command, and the last two reach the procedure through Send. The dialog counts as open
 * until End is called, which the procedure may do as early as WM_INITDIALOG.
 */
#include "dialog_window.h"

#include <cctype>

#include "platform/frontend.h"

namespace platform {
namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool IsButton(ControlKind kind) {
  return kind == ControlKind::AutoCheckBox || kind == ControlKind::PushButton ||
         kind == ControlKind::DefPushButton;
}

bool IsPushButton(ControlKind kind) {
  return kind == ControlKind::PushButton || kind == ControlKind::DefPushButton;
}

}  // namespace

char MnemonicOf(const std::string& text) {
  int at = -1;
  const std::string shown = DisplayText(text, &at);
  return at >= 0 ? Lower(shown[static_cast<std::size_t>(at)]) : '\0';
}

// A mark is dropped and the character after it kept, so "&&" gives one "&"; the first real mark
// sets the index, and an "&" at the very end stays as text. "Save && &Exit" becomes "Save & Exit"
// with index 7.
std::string DisplayText(const std::string& text, int* mnemonicAt) {
  std::string out;
  int at = -1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != '&' && at < 0) at = static_cast<int>(out.size());
    }
    out += text[i];
  }
  if (mnemonicAt != nullptr) *mnemonicAt = at;
  return out;
}

bool IsUsableTemplate(const DialogTemplate* t) {
  if (t == nullptr || t->cx < 0 || t->cy < 0) return false;
  if (t->controlCount > 0 && t->controls == nullptr) return false;
  for (std::size_t i = 0; i < t->controlCount; ++i)
    if (t->controls[i].cx < 0 || t->controls[i].cy < 0) return false;
  return true;
}

// Keeps a reference to the template and pointers to its controls, so both must outlive the window;
// the texts are copied. controls_ does not grow afterwards, which keeps the pointers from Find
// valid.
DialogWindow::DialogWindow(const DialogTemplate& dialogTemplate, WindowHandle owner,
                           DialogProc proc)
    : template_(dialogTemplate), owner_(owner), proc_(proc) {
  controls_.reserve(template_.controlCount);
  for (std::size_t i = 0; i < template_.controlCount; ++i) {
    const DialogControl& control = template_.controls[i];
    controls_.push_back({&control, control.text != nullptr ? control.text : ""});
  }
}

int DialogWindow::RunModal(FrontEnd& frontEnd) {
  // A guard, so that WM_DESTROY is sent even when an exception leaves the loop. The return value
  // is taken before it runs, so an End during WM_DESTROY no longer changes the answer.
  struct Destroy {
    DialogWindow& window;
    ~Destroy() { window.Send(WM_DESTROY, 0, 0); }
  } destroy{*this};
  focus_ = NextTabStop(-1, 1);
  const int focusBefore = focus_;
  Send(WM_INITDIALOG, 0, 0);
  // The procedure may have moved the focus itself; else the first tab stop.
  if (focus_ == focusBefore) focus_ = NextTabStop(-1, 1);
  if (!ended_) frontEnd.RunDialog(*this);
  return result_;
}

void DialogWindow::End(int result) {
  // The first call wins; AnswerUnattended relies on it when it ends with -1 after its keys.
  if (ended_) return;
  ended_ = true;
  result_ = result;
}

ControlState* DialogWindow::Find(int id) {
  for (ControlState& state : controls_)
    if (state.control->id == id) return &state;
  return nullptr;
}

int DialogWindow::FocusedId() const {
  return focus_ >= 0 ? controls_[static_cast<std::size_t>(focus_)].control->id : 0;
}

void DialogWindow::SetFocusId(int id) {
  for (std::size_t i = 0; i < controls_.size(); ++i)
    if (controls_[i].control->id == id && IsTabStop(static_cast<int>(i))) {
      focus_ = static_cast<int>(i);
      return;
    }
}

bool DialogWindow::IsTabStop(int index) const {
  const DialogControl& control = *controls_[static_cast<std::size_t>(index)].control;
  return (control.style & WS_TABSTOP) != 0 && IsButton(control.kind);
}

// Tries from itself last, so a lone tab stop finds itself again. Adding count keeps the remainder
// from going negative: with 3 controls, from 0 and step -1, (0 - 1 + 3) % 3 is 2. A from of -1
// begins at the first control going forward and at the last going back.
int DialogWindow::NextTabStop(int from, int step) const {
  const int count = static_cast<int>(controls_.size());
  if (count == 0) return -1;
  int index = from < 0 ? (step > 0 ? -1 : 0) : from;
  for (int n = 0; n < count; ++n) {
    index = (index + step + count) % count;
    if (IsTabStop(index)) return index;
  }
  return -1;
}

void DialogWindow::Press(int index) {
  ControlState& state = controls_[static_cast<std::size_t>(index)];
  // Toggled before the command goes out, so the procedure already reads the new state.
  if (state.control->kind == ControlKind::AutoCheckBox)
    state.check = state.check == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED;
  Command(state.control->id);
}

void DialogWindow::Command(int id) { Send(WM_COMMAND, static_cast<std::uintptr_t>(id), 0); }

void DialogWindow::Send(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  if (proc_ != nullptr) proc_(this, message, wParam, lParam);
}

void DialogWindow::HandleKey(const Key& key) {
  if (ended_) return;
  const ControlState* focused =
      focus_ >= 0 ? &controls_[static_cast<std::size_t>(focus_)] : nullptr;
  switch (key.kind) {
    case KeyKind::Tab:
    case KeyKind::ShiftTab:
      if (const int next = NextTabStop(focus_, key.kind == KeyKind::Tab ? 1 : -1); next >= 0)
        focus_ = next;
      return;
    case KeyKind::Space:
      if (focused != nullptr && IsButton(focused->control->kind)) Press(focus_);
      return;
    case KeyKind::Enter: {
      // A focused push button takes Enter ahead of the default one; with a check box focused,
      // Enter goes on to the default button or, without one, sends IDOK.
      if (focused != nullptr && IsPushButton(focused->control->kind)) return Press(focus_);
      for (std::size_t i = 0; i < controls_.size(); ++i)
        if (controls_[i].control->kind == ControlKind::DefPushButton)
          return Press(static_cast<int>(i));
      return Command(IDOK);
    }
    case KeyKind::Escape:
    case KeyKind::Close:
      return Command(IDCANCEL);
    case KeyKind::Letter: {
      const char wanted = Lower(key.letter);
      const int count = static_cast<int>(controls_.size());
      // Search from the control after the focused one, so that two controls
      // with one letter are reached in turn.
      for (int n = 1; n <= count; ++n) {
        const int index = ((focus_ < 0 ? -1 : focus_) + n + count) % count;
        const ControlState& state = controls_[static_cast<std::size_t>(index)];
        if (MnemonicOf(state.text) != wanted) continue;
        if (IsButton(state.control->kind)) {
          focus_ = index;
          return Press(index);
        }
        // A label's letter moves the focus to the next tab stop after it and presses nothing.
        if (state.control->kind == ControlKind::StaticText) {
          if (const int next = NextTabStop(index, 1); next >= 0) focus_ = next;
          return;
        }
      }
      return;
    }
  }
}

void AnswerUnattended(DialogWindow& dialog) {
  dialog.HandleKey(Key{KeyKind::Enter});
  if (!dialog.Ended()) dialog.HandleKey(Key{KeyKind::Escape});
  dialog.End(-1);
}

}  // namespace platform
