// A small dialog for the dialog manager's tests and the terminal demo.
#pragma once
#include <iterator>

#include "platform/dialog.h"

namespace testdlg {

using namespace platform;

inline constexpr std::uint32_t Child = WS_CHILD | WS_VISIBLE;

inline constexpr DialogControl Controls[] = {
    {-1, ControlKind::StaticText, "&Options:", 4, 0, 40, 8, Child | SS_LEFT},
    {103, ControlKind::GroupBox, nullptr, 2, 8, 70, 36, Child},
    {101, ControlKind::AutoCheckBox, "&Alpha", 8, 12, 56, 10, Child | WS_TABSTOP},
    {102, ControlKind::AutoCheckBox, "&Beta", 8, 28, 56, 10, Child | WS_TABSTOP},
    {104, ControlKind::StaticText, "", 76, 12, 40, 10, Child | SS_LEFT | WS_BORDER | WS_GROUP},
    {1, ControlKind::DefPushButton, "OK", 4, 48, 40, 14, Child | WS_TABSTOP},
    {2, ControlKind::PushButton, "Cancel", 44, 48, 40, 14, Child | WS_TABSTOP},
    {7, ControlKind::PushButton, "&Next", 84, 48, 32, 14, Child | WS_TABSTOP},
};

inline constexpr DialogTemplate Template = {
    "TESTDLG", "Test", 10, 10, 120, 64, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
    Controls, std::size(Controls)};

// The same without a default push button: Enter then sends command 1.
inline constexpr DialogControl NoDefaultControls[] = {
    {101, ControlKind::AutoCheckBox, "&Alpha", 8, 12, 56, 10, Child | WS_TABSTOP},
    {7, ControlKind::PushButton, "&Next", 84, 48, 32, 14, Child | WS_TABSTOP},
};

inline constexpr DialogTemplate NoDefault = {
    "NODEFAULT", "No default", 10, 10, 120, 64, WS_POPUP | WS_CAPTION, NoDefaultControls,
    std::size(NoDefaultControls)};

// The dialog's result: 100 plus 1 for Alpha checked and 2 for Beta.
inline int CheckedResult(DialogWindow* dialog) {
  return 100 + (IsDlgButtonChecked(dialog, 101) != 0 ? 1 : 0) +
         (IsDlgButtonChecked(dialog, 102) != 0 ? 2 : 0);
}

}  // namespace testdlg
