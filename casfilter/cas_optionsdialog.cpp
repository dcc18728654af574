/*
 * Lets the user tick the five import options in a modal dialog and turns the ticks back into an
 * options word. The word is shared with the dialog procedure through DialogOptions:
 * ShowOptionsDialog stores it before the dialog opens, the initialisation message spreads its bits
 * over the boxes, and OK gathers them again. The result comes back as the dialog's end value, so
 * CasOptions itself is not touched here. Because the word is shared, only one such dialog can be
 * open at a time.
 */
#include "cas_optionsdialog.h"

#include <iterator>

#include "cas_state.h"

namespace {

using namespace platform;

constexpr std::uint32_t CheckBoxStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr std::uint32_t ButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr std::uint32_t CentredText = WS_CHILD | WS_VISIBLE | SS_CENTER;

constexpr int OkCommand = 1;
// Abort has the number 3, not the standard cancel number 2, so Escape and Close do not reach its
// branch.
constexpr int AbortCommand = 3;
constexpr int CreditText = 151;
constexpr int VersionText = 152;

// The check boxes 101 to 105 stand for the bits 0x01 to 0x10.
constexpr int FirstOptionBox = 101;
constexpr int OptionBoxCount = 5;

// The word the dialog shows and ends with, while it is open.
std::int16_t DialogOptions = 0;

constexpr DialogControl OptionsControls[] = {
    {101, ControlKind::AutoCheckBox, "&Selective import", 10, 58, 108, 12, CheckBoxStyle},
    {102, ControlKind::AutoCheckBox, "&Document type as keyword", 10, 70, 108, 12, CheckBoxStyle},
    {103, ControlKind::AutoCheckBox, "&Language as keyword", 10, 82, 108, 12, CheckBoxStyle},
    {104, ControlKind::AutoCheckBox, "Sou&rce as keyword", 10, 94, 108, 12, CheckBoxStyle},
    {105, ControlKind::AutoCheckBox, "&Truncation alert", 10, 106, 108, 12, CheckBoxStyle},
    {OkCommand, ControlKind::PushButton, "&OK", 135, 63, 35, 14, ButtonStyle},
    {AbortCommand, ControlKind::PushButton, "&Abort", 135, 98, 34, 14, ButtonStyle},
    {150, ControlKind::StaticText, "Chemical Abstracts import filter", 34, 9, 110, 8, CentredText},
    {CreditText, ControlKind::StaticText, "", 34, 17, 110, 8, CentredText},
    {VersionText, ControlKind::StaticText, "", 34, 25, 110, 8, CentredText},
    {153, ControlKind::StaticText, "", 34, 33, 110, 8, CentredText},
    {154, ControlKind::StaticText, "Help: man refimport", 34, 41, 110, 8, CentredText},
};

int OptionsDialogProc(DialogWindow* dialog, unsigned message, std::uintptr_t wParam, std::intptr_t) {
  if (message == WM_INITDIALOG) {
    SetDlgItemText(dialog, VersionText, "Version 1.10");
    SetDlgItemText(dialog, CreditText, "by the refimport team");
    // Box 101 + i shows bit i: for the word 0x12 bits 1 and 4 are set, so boxes 102 and 105 start
    // checked.
    for (int i = 0; i < OptionBoxCount; ++i)
      CheckDlgButton(dialog, FirstOptionBox + i, (DialogOptions >> i) & 1 ? BST_CHECKED : BST_UNCHECKED);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  if (wParam == OkCommand) {
    // The word is rebuilt from zero, so bits above 0x10 do not survive OK. With boxes 101 and 104
    // checked it becomes 1 + 8 = 9.
    DialogOptions = 0;
    for (int i = 0; i < OptionBoxCount; ++i)
      if (IsDlgButtonChecked(dialog, FirstOptionBox + i) != 0)
        DialogOptions = static_cast<std::int16_t>(DialogOptions + (1 << i));
    EndDialog(dialog, DialogOptions);
    return 1;
  }
  if (wParam == AbortCommand) {
    // The boxes are not read here, so changed ticks are dropped and the word ends as it came in.
    EndDialog(dialog, DialogOptions);
    return 1;
  }
  return 0;  // the cancel command (Escape, Close) among them: the dialog stays open
}

}  // namespace

const DialogTemplate OptionsTemplate = {
    "OPTIONS", "Chemical Abstracts Options", 10, 21, 178, 124,
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, OptionsControls, std::size(OptionsControls)};

std::int16_t ShowOptionsDialog(WindowHandle owner, std::int16_t options) {
  DialogOptions = options;
  const DialogProc proc = MakeProcInstance(&OptionsDialogProc, CasInstance);
  // DialogBox returns once the dialog has ended, so the procedure instance must live until then
  // and is freed right after. OK gives 0 to 31, which cannot be mistaken for the -1 of a failed
  // call.
  const int result = DialogBox(CasInstance, "Options", owner, proc);
  FreeProcInstance(proc);
  // A dialog that could not be created leaves the options as they were, rather
  // than turning every option on.
  return result == -1 ? options : static_cast<std::int16_t>(result);
}
