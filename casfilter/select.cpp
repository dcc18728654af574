/*
 * Turns the dialog's answer into Accepted and StopRequested, which LoadRef reads to end its loop
 * or go on to the next record.
 */
#include "select.h"

#include "casoptions.h"
#include "casstate.h"
#include "platform/messagebox.h"

SelectDialogFunc SelectDialog = nullptr;

void SelectRecord(platform::WindowHandle owner) {
  if (!(CasOptions & OptSelectiveImport) || SelectDialog == nullptr) {
    Accepted = true;
    return;
  }
  switch (SelectDialog(owner)) {
    case platform::IDYES:  // Import
      Accepted = true;
      break;
    case platform::IDNO:  // Next
      Accepted = false;
      break;
    case platform::IDCANCEL:  // Stop
      StopRequested = true;
      Accepted = false;
      break;
    default:  // not shown: the decision stays as it was
      break;
  }
  // Tested after the switch, so a record is also cleared when no dialog was shown and Accepted was
  // already false.
  if (!Accepted) ClearRecord();
}
