/*
 * Holds the front end in use and implements the batch one, which answers without asking anybody
 * and reports on stderr. A message box gets its default button whether it comes through
 * ShowMessageBox directly or as a dialog with Box() set; another dialog goes to AnswerUnattended.
 */
#include "platform/frontend.h"

#include <cstdio>

#include "dialog_window.h"
#include "messagebox_dialog.h"
#include "platform/visible.h"

namespace platform {
namespace {

BatchFrontEnd batchFrontEnd;
FrontEnd* current = nullptr;

// The text as a person should read it: CR LF and lone CR become new lines,
// and the Windows-1252 text becomes UTF-8 with its controls made visible.
std::string ReadableText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return VisibleAnsiText(out, true);
}

}  // namespace

FrontEnd& CurrentFrontEnd() noexcept { return current != nullptr ? *current : batchFrontEnd; }

// The pointer is not owned, so the front end must live as long as it is installed. Null selects
// the batch front end, and passing the answer back restores the earlier choice.
FrontEnd* SetFrontEnd(FrontEnd* frontEnd) noexcept {
  FrontEnd* previous = current;
  current = frontEnd;
  return previous;
}

bool IsMessageBox(const DialogWindow& window) noexcept { return window.Box() != nullptr; }

int BatchFrontEnd::ShowMessageBox(const MessageBoxRequest& box) {
  const int answer = DefaultMessageAnswer(box.style);
  MessageButton buttons[3];
  const int count = MessageButtons(box.style, buttons);
  std::string chosen;
  for (int i = 0; i < count; ++i)
    if (buttons[i].id == answer) chosen = DisplayText(buttons[i].label);
  std::fprintf(stderr, "[%s] %s\n  (answered %s)\n", VisibleAnsiText(box.caption).c_str(),
               ReadableText(box.text).c_str(), chosen.c_str());
  return answer;
}

void BatchFrontEnd::RunDialog(DialogWindow& dialog) {
  if (const MessageBoxRequest* box = dialog.Box()) {
    dialog.End(ShowMessageBox(*box));
    return;
  }
  const char* caption = dialog.Template().caption;
  // quiet_ silences only this line; a box is reported either way.
  if (!quiet_)
    std::fprintf(stderr, "[%s] (dialog answered Enter)\n", VisibleAnsiText(caption != nullptr ? caption : "").c_str());
  AnswerUnattended(dialog);
}

}  // namespace platform
