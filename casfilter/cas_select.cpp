/*
 * Decides whether the record just read is kept: without the option or an installed dialog it is
 * accepted unasked, otherwise the user's answer sets the shared flags.
 */
#include "cas_select.h"

#include "cas_options.h"
#include "cas_state.h"

SelectDialogFunc SelectDialog = nullptr;

void SelectRecord(platform::WindowHandle owner) {
  if (!(CasOptions & OptSelectiveImport) || SelectDialog == nullptr) {
    Accepted = true;
    return;
  }
  switch (SelectDialog(owner)) {
    case SelectImport:
      Accepted = true;
      break;
    case SelectNext:
      Accepted = false;
      break;
    case SelectStop:
      StopRequested = true;
      Accepted = false;
      break;
    default:  // not shown: the decision stays as it was
      break;
  }
  // Also reached when the dialog was not shown, so an Accepted that was already false clears the
  // record.
  if (!Accepted) ClearRecord();
}
