/*
 * Shows the main fields of the record just read and returns the button the user chose. The dialog
 * procedure copies texts from the shared RefRecord into the controls when the dialog opens, so the
 * record must be complete by then and may be cleared only afterwards. The three buttons carry the
 * Select answers as their control numbers, which lets the command number serve directly as the
 * result.
 */
#include "cas_selectdialog.h"

#include <iterator>

#include "cas_select.h"
#include "cas_state.h"

namespace {

using namespace platform;

constexpr std::uint32_t Label = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT;
constexpr std::uint32_t Field = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_GROUP | SS_LEFT;
constexpr std::uint32_t Button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

// Captions share the number -1 because no code addresses them; the numbers 101 to 107 must agree
// with ShownSlots. SelectStop is 2, the standard cancel number, so Escape and Close count as Stop.
constexpr DialogControl SelectControls[] = {
    {-1, ControlKind::StaticText, "Title:", 10, 7, 20, 8, Label},
    {101, ControlKind::StaticText, "", 9, 15, 285, 20, WS_CHILD | WS_VISIBLE | WS_BORDER | SS_LEFT},
    {-1, ControlKind::StaticText, "Author(s):", 10, 45, 35, 8, Label},
    {102, ControlKind::StaticText, "", 10, 55, 80, 95, Field},
    {103, ControlKind::StaticText, "", 105, 55, 80, 95, Field},
    {SelectImport, ControlKind::DefPushButton, "&Import", 34, 160, 45, 14, Button},
    {SelectNext, ControlKind::PushButton, "&Next", 129, 160, 45, 14, Button},
    {SelectStop, ControlKind::PushButton, "&Stop", 224, 160, 45, 14, Button},
    {-1, ControlKind::StaticText, "Keywords:", 105, 45, 50, 8, Label},
    {-1, ControlKind::StaticText, "Journal:", 205, 45, 30, 8, Label},
    {104, ControlKind::StaticText, "", 205, 55, 90, 10, Field},
    {105, ControlKind::StaticText, "", 205, 85, 40, 10, Field},
    {106, ControlKind::StaticText, "", 255, 85, 40, 10, Field},
    {107, ControlKind::StaticText, "", 205, 115, 90, 10, Field},
    {-1, ControlKind::StaticText, "Pages:", 205, 105, 25, 8, Label},
    {-1, ControlKind::StaticText, "Volume:", 205, 75, 30, 8, Label},
    {-1, ControlKind::StaticText, "No:", 255, 76, 16, 8, Label},
};

// The fields and the slots they show, in the order they are filled.
constexpr struct {
  int field;
  int slot;
} ShownSlots[] = {{101, Title}, {102, Authors}, {103, Keywords}, {104, Journal},
                  {105, Volume}, {106, Issue},  {107, Pages}};

int SelectDialogProc(DialogWindow* dialog, unsigned message, std::uintptr_t wParam, std::intptr_t) {
  if (message == WM_INITDIALOG) {
    // The texts are set once, at opening. For example, field 104 receives the Journal slot.
    for (const auto& shown : ShownSlots) SetDlgItemText(dialog, shown.field, RefRecord.Slot(shown.slot));
    return 1;
  }
  // Other commands fall through to 0, which leaves them unhandled and the dialog open.
  if (message == WM_COMMAND &&
      (wParam == SelectImport || wParam == SelectNext || wParam == SelectStop)) {
    EndDialog(dialog, static_cast<int>(wParam));
    return 1;
  }
  return 0;
}

}  // namespace

const DialogTemplate SelectTemplate = {
    "SELECT", "Selective import", 4, 15, 304, 184,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, SelectControls, std::size(SelectControls)};

int ShowSelectDialog(WindowHandle owner) {
  const DialogProc proc = MakeProcInstance(&SelectDialogProc, CasInstance);
  // The result is passed on unchanged, -1 for a failed call included; SelectRecord takes that in
  // its default case and keeps its earlier decision.
  const int result = DialogBox(CasInstance, "SELECT", owner, proc);
  FreeProcInstance(proc);
  return result;
}
