// Modal dialogs made from templates that a plug-in holds as data.
//
// Declaring templates. A plug-in writes each dialog as constant data and
// exports a null-terminated table of them under the name DIALOGRESOURCES (add
// the name to the plug-in's version script):
//
//   constexpr platform::DialogControl OptDlgControls[] = {
//     {101, platform::ControlKind::AutoCheckBox, "&Lower case", 9, 10, 141, 10,
//      platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_TABSTOP},
//     {1, platform::ControlKind::DefPushButton, "Ok", 88, 63, 32, 20,
//      platform::WS_CHILD | platform::WS_VISIBLE | platform::WS_TABSTOP},
//   };
//   constexpr platform::DialogTemplate OptDlg = {
//     "OPTDLG", "Options", 18, 18, 159, 88,
//     platform::WS_POPUP | platform::WS_CAPTION | platform::WS_SYSMENU | platform::DS_MODALFRAME,
//     OptDlgControls, std::size(OptDlgControls)};
//   extern "C" __attribute__((visibility("default")))
//   const platform::DialogTemplate* const DIALOGRESOURCES[] = {&OptDlg, nullptr};
//
// Running one. DialogBox(instance, "OptDlg", owner, proc) looks the name up in
// the module's DIALOGRESOURCES without regard to case, creates the dialog, sends
// WM_INITDIALOG, puts the focus on the first tab stop, lets the current front
// end (see frontend.h) deliver keys until the procedure calls EndDialog, sends
// WM_DESTROY and answers the value given to EndDialog; -1 when the template
// cannot be found or is not usable, or the procedure is null.
//
// Keys, whichever front end delivers them: Tab and Shift+Tab move between the
// WS_TABSTOP controls, wrapping; Space toggles the focused automatic check box
// or presses the focused push button; a mnemonic letter ("&" in a text, either
// case, with or without Alt) moves the focus to its control and toggles or
// presses it (a static text's mnemonic moves the focus to the next tab stop);
// Enter presses the focused push button, else the default push button, else
// sends command IDOK; Escape and Close send command IDCANCEL. A check box that
// is toggled and a button that is pressed send WM_COMMAND with their id. The
// dialog stays open until the procedure calls EndDialog.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/types.h"

#pragma GCC visibility push(default)
namespace platform {

// Window styles (the dialog's and the controls').
inline constexpr std::uint32_t WS_POPUP = 0x8000'0000;
inline constexpr std::uint32_t WS_CHILD = 0x4000'0000;
inline constexpr std::uint32_t WS_VISIBLE = 0x1000'0000;
inline constexpr std::uint32_t WS_CAPTION = 0x00C0'0000;
inline constexpr std::uint32_t WS_BORDER = 0x0080'0000;
inline constexpr std::uint32_t WS_SYSMENU = 0x0008'0000;
inline constexpr std::uint32_t WS_GROUP = 0x0002'0000;
inline constexpr std::uint32_t WS_TABSTOP = 0x0001'0000;
inline constexpr std::uint32_t DS_MODALFRAME = 0x0000'0080;
// Static text alignment (low bits of a static control's style).
inline constexpr std::uint32_t SS_LEFT = 0x0000;
inline constexpr std::uint32_t SS_CENTER = 0x0001;

// What a control is. Its text's alignment and border come from its style.
enum class ControlKind : std::uint8_t {
  AutoCheckBox,   // "[X] text"; toggles itself when pressed
  PushButton,     // "< text >"
  DefPushButton,  // the default push button, "<[text]>"
  StaticText,     // SS_LEFT or SS_CENTER; WS_BORDER makes it a bordered field
  GroupBox,       // a frame with its text in the top line
  WhiteRect,      // a white filled rectangle
};

// One control; position and size in dialog units (a character cell is 4 units
// wide and 8 high). Id -1 marks a control that no routine addresses.
struct DialogControl {
  int id;
  ControlKind kind;
  const char* text;  // may be null (no text); "&" marks the mnemonic, "&&" is "&"
  std::int16_t x, y, cx, cy;
  std::uint32_t style;
};

struct DialogTemplate {
  const char* name;  // the resource name, matched without regard to case
  const char* caption;
  std::int16_t x, y, cx, cy;
  std::uint32_t style;
  const DialogControl* controls;  // in template order, which is the tab order
  std::size_t controlCount;
};

// The export under which a plug-in lists its templates, ending with null.
inline constexpr const char* DialogResourcesName = "DIALOGRESOURCES";
using DialogResourceTable = const DialogTemplate* const*;

// Messages to a dialog procedure.
inline constexpr unsigned WM_INITDIALOG = 0x0301;  // wParam 0, lParam 0
inline constexpr unsigned WM_COMMAND = 0x0302;     // wParam the control id
inline constexpr unsigned WM_DESTROY = 0x0303;     // after the dialog has ended

// Check states.
inline constexpr unsigned BST_UNCHECKED = 0;
inline constexpr unsigned BST_CHECKED = 1;

// Answers nonzero when it handled the message. The answer to WM_INITDIALOG and
// WM_COMMAND changes nothing: the focus starts on the first tab stop either
// way, and the dialog stays open until EndDialog.
using DialogProc = int (*)(DialogWindow* dialog, unsigned message, std::uintptr_t wParam,
                           std::intptr_t lParam);

// The template of that name in the module's DIALOGRESOURCES; null when none.
const DialogTemplate* FindDialogTemplate(ModuleHandle module, const char* name) noexcept;

int DialogBox(ModuleHandle module, const char* templateName, WindowHandle owner,
              DialogProc proc) noexcept;
int DialogBox(const DialogTemplate* dialogTemplate, WindowHandle owner, DialogProc proc) noexcept;

// Ends the modal loop once the procedure returns; DialogBox answers result.
// Only the first call counts (a later one, say from WM_DESTROY, is ignored).
void EndDialog(DialogWindow* dialog, int result) noexcept;

// Controls are found by id; an unknown id is ignored (reads answer 0 / "").
void CheckDlgButton(DialogWindow* dialog, int id, unsigned check) noexcept;
unsigned IsDlgButtonChecked(DialogWindow* dialog, int id) noexcept;
void SetDlgItemText(DialogWindow* dialog, int id, const char* text) noexcept;
// Copies at most size-1 characters and a NUL; answers the count copied.
int GetDlgItemText(DialogWindow* dialog, int id, char* buffer, int size) noexcept;

// Kept as calls; in a flat address space the routine itself is its instance.
DialogProc MakeProcInstance(DialogProc proc, ModuleHandle instance) noexcept;
void FreeProcInstance(DialogProc proc) noexcept;

}  // namespace platform
#pragma GCC visibility pop
