// The selective-import decision on each record that LOADREF has read.
#pragma once
#include "platform/types.h"

// The answers of the selective-import dialog.
inline constexpr int SelectImport = 6;
inline constexpr int SelectNext = 7;
inline constexpr int SelectStop = 2;

// Shows the "SELECT" dialog and answers its result: SelectImport, SelectNext,
// SelectStop, anything else when it was not shown. The start-up installs the
// library's own dialog; tests may put another answerer here.
using SelectDialogFunc = int (*)(platform::WindowHandle owner);
extern SelectDialogFunc SelectDialog;

// Sets Accepted (and StopRequested) for the record just read; a record that
// is not accepted is cleared.
void SelectRecord(platform::WindowHandle owner);
