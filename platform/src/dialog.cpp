/*
 * Finds a dialog template in a loaded module, runs it as a modal dialog and reaches the open
 * dialog's controls by their id. The DialogWindow is a local of DialogBox, so a pointer to it is
 * good only until that call returns. The control routines accept a null dialog and an id that Find
 * does not know: setters then do nothing, getters report unchecked or an empty text.
 */
#include "platform/dialog.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "dialog_window.h"
#include "platform/frontend.h"
#include "platform/loader.h"

namespace platform {
namespace {

bool SameResourceName(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
      return false;
  // True only if both names end together: "About" matches "ABOUT", but against "AboutBox" the
  // closing zero meets 'B'.
  return *a == *b;
}

}  // namespace

const DialogTemplate* FindDialogTemplate(ModuleHandle module, const char* name) noexcept {
  if (name == nullptr) return nullptr;
  const auto table = static_cast<DialogResourceTable>(GetProcAddress(module, DialogResourcesName));
  if (table == nullptr) return nullptr;
  // A null pointer ends the table; entries without a name are passed over, and the first match
  // wins.
  for (std::size_t i = 0; table[i] != nullptr; ++i)
    if (table[i]->name != nullptr && SameResourceName(table[i]->name, name)) return table[i];
  return nullptr;
}

int DialogBox(ModuleHandle module, const char* templateName, WindowHandle owner,
              DialogProc proc) noexcept {
  return DialogBox(FindDialogTemplate(module, templateName), owner, proc);
}

int DialogBox(const DialogTemplate* dialogTemplate, WindowHandle owner, DialogProc proc) noexcept {
  if (!IsUsableTemplate(dialogTemplate) || proc == nullptr) return -1;
  try {
    DialogWindow dialog(*dialogTemplate, owner, proc);
    return dialog.RunModal(CurrentFrontEnd());
  } catch (...) {
    // The same -1 as for a refused template or a null procedure, so a caller cannot tell these
    // apart.
    return -1;
  }
}

void EndDialog(DialogWindow* dialog, int result) noexcept {
  if (dialog != nullptr) dialog->End(result);
}

void CheckDlgButton(DialogWindow* dialog, int id, unsigned check) noexcept {
  if (ControlState* state = dialog != nullptr ? dialog->Find(id) : nullptr) state->check = check;
}

unsigned IsDlgButtonChecked(DialogWindow* dialog, int id) noexcept {
  const ControlState* state = dialog != nullptr ? dialog->Find(id) : nullptr;
  return state != nullptr ? state->check : BST_UNCHECKED;
}

void SetDlgItemText(DialogWindow* dialog, int id, const char* text) noexcept {
  try {
    if (ControlState* state = dialog != nullptr ? dialog->Find(id) : nullptr)
      state->text = text != nullptr ? text : "";
  } catch (...) {
    // Out of memory: the control keeps its text.
  }
}

int GetDlgItemText(DialogWindow* dialog, int id, char* buffer, int size) noexcept {
  if (buffer == nullptr || size <= 0) return 0;
  const ControlState* state = dialog != nullptr ? dialog->Find(id) : nullptr;
  // One byte is kept for the closing zero: with size 5, "Settings" is cut to "Sett" and 4 is
  // returned.
  const std::size_t length =
      state != nullptr ? std::min(state->text.size(), static_cast<std::size_t>(size - 1)) : 0;
  if (length > 0) std::memcpy(buffer, state->text.data(), length);
  buffer[length] = '\0';
  return static_cast<int>(length);
}

// The procedure itself is handed back, which leaves FreeProcInstance nothing to release.
DialogProc MakeProcInstance(DialogProc proc, ModuleHandle) noexcept { return proc; }

void FreeProcInstance(DialogProc) noexcept {}

}  // namespace platform
