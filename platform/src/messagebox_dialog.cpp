/*
 * Turns a message box request into a dialog template and runs it as a DialogWindow. The
 * constructor breaks the text into lines, measures text, buttons and caption in character cells
 * and stores the controls in dialog units; Run then shows the result with MessageBoxProc as the
 * procedure. The template points into the object's own strings and vector and into the request, so
 * both must outlive the dialog.
 */
#include "messagebox_dialog.h"

#include <algorithm>

#include "dialog_window.h"
#include "platform/frontend.h"

namespace platform {
namespace {

constexpr int MaxTextColumns = 60;
constexpr std::uint32_t ChildStyle = WS_CHILD | WS_VISIBLE;

// The text broken into lines of at most MaxTextColumns, at blanks where it can.
std::vector<std::string> BoxLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  auto flush = [&] {
    lines.push_back(line);
    line.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      flush();
      continue;
    }
    line += c;
    // The 61st character forces a break at the last blank, which is dropped, and the rest starts
    // the next line. Without a blank, or with one only at the start, the first 60 characters go
    // out and the last one moves on.
    if (static_cast<int>(line.size()) > MaxTextColumns) {
      const std::size_t cut = line.rfind(' ');
      std::string rest;
      if (cut != std::string::npos && cut > 0) {
        rest = line.substr(cut + 1);
        line.resize(cut);
      } else {
        rest = line.substr(line.size() - 1);
        line.pop_back();
      }
      flush();
      line = rest;
    }
  }
  // Runs for empty text too, so there is at least one line.
  flush();
  return lines;
}

int MessageBoxProc(DialogWindow* dialog, unsigned message, std::uintptr_t wParam, std::intptr_t) {
  int buttons = 0, only = 0;
  for (const ControlState& state : dialog->Controls()) {
    const ControlKind kind = state.control->kind;
    if (kind != ControlKind::PushButton && kind != ControlKind::DefPushButton) continue;
    ++buttons;
    only = state.control->id;
    if (message == WM_INITDIALOG && kind == ControlKind::DefPushButton)
      dialog->SetFocusId(state.control->id);
  }
  if (message != WM_COMMAND) return 1;
  const int id = static_cast<int>(wParam);
  // Escape leaves a Yes/No box open, since no control has IDCANCEL and there are two buttons.
  if (dialog->Find(id) != nullptr) {
    dialog->End(id);
  } else if (id == IDCANCEL && buttons == 1) {
    dialog->End(only);  // Escape closes a box that has only one button
  }
  return 1;
}

}  // namespace

const char* IconWord(unsigned style) {
  switch (style & MB_ICONMASK) {
    case MB_ICONSTOP: return "(X)";
    case MB_ICONQUESTION: return "(?)";
    case MB_ICONEXCLAMATION: return "(!)";
    case MB_ICONINFORMATION: return "(i)";
    default: return "";
  }
}

MessageBoxDialog::MessageBoxDialog(const MessageBoxRequest& box) : box_(box), icon_(IconWord(box.style)) {
  const std::vector<std::string> lines = BoxLines(box.text);
  int textWidth = 1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    textWidth = std::max(textWidth, static_cast<int>(lines[i].size()));
    text_ += (i > 0 ? "\n" : "") + lines[i];
  }
  MessageButton buttons[3];
  const int count = MessageButtons(box.style, buttons);
  const int defaultId = DefaultMessageAnswer(box.style);
  constexpr int ButtonGap = 2;
  // Starts one gap below zero because the loop adds a gap after the last button too: OK and Cancel
  // give -2 + 8 + 12 = 18 cells.
  int buttonsWidth = -ButtonGap;
  for (int i = 0; i < count; ++i)
    buttonsWidth += static_cast<int>(DisplayText(buttons[i].label).size()) + 4 + ButtonGap;

  // Laid out in cells, stored in dialog units (4 by 8 per cell).
  const int textLeft = icon_.empty() ? 2 : 7;
  const int rows = static_cast<int>(lines.size());
  const int width = std::max({textLeft + textWidth + 2, buttonsWidth + 4,
                              static_cast<int>(box.caption.size()) + 6, 24});
  // One blank row above the text, one between text and buttons, the button row and one row below.
  const int height = rows + 4;
  // The cap keeps the product within std::int16_t.
  auto units = [](int cells, int per) { return static_cast<std::int16_t>(std::min(cells * per, 32000)); };

  if (!icon_.empty())
    controls_.push_back({-1, ControlKind::StaticText, icon_.c_str(), 8, 8, 12, 8, ChildStyle});
  controls_.push_back({-1, ControlKind::StaticText, text_.c_str(), units(textLeft, 4), 8,
                       units(textWidth, 4), units(rows, 8), ChildStyle});
  int col = (width - buttonsWidth) / 2;
  for (int i = 0; i < count; ++i) {
    const int cells = static_cast<int>(DisplayText(buttons[i].label).size()) + 4;
    const bool isDefault = buttons[i].id == defaultId;
    controls_.push_back({buttons[i].id, isDefault ? ControlKind::DefPushButton : ControlKind::PushButton,
                         buttons[i].label, units(col, 4), units(rows + 2, 8), units(cells, 4), 8,
                         ChildStyle | WS_TABSTOP});
    col += cells + ButtonGap;
  }
  // Taken last: a later push_back could move the controls and leave this pointer dangling.
  template_ = {"MESSAGEBOX", box_.caption.c_str(), 0, 0, units(width, 4), units(height, 8),
               WS_POPUP | WS_CAPTION | DS_MODALFRAME, controls_.data(), controls_.size()};
}

int MessageBoxDialog::Run(FrontEnd& frontEnd) {
  DialogWindow dialog(template_, box_.owner, &MessageBoxProc);
  // Marks the window as a box, so that BatchFrontEnd answers it through ShowMessageBox instead of
  // with keys.
  dialog.SetBox(&box_);
  return dialog.RunModal(frontEnd);
}

}  // namespace platform
