// The selective-import decision on each record that LOADREF has read.
#pragma once
#include "platform/types.h"

// Shows the "SELECT" dialog and answers its result: 6 Import, 7 Next, 2 Stop,
// anything else when it was not shown. Null while the library has no such
// dialog; the records are then taken as with the option off.
using SelectDialogFunc = int (*)(platform::WindowHandle owner);
extern SelectDialogFunc SelectDialog;

// Sets Accepted (and StopRequested) for the record just read; a record that
// is not accepted is cleared.
void SelectRecord(platform::WindowHandle owner);
