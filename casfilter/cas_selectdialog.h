// The selective-import dialog "SELECT": shows the record just read and answers
// Import, Next or Stop.
#pragma once
#include "platform/dialog.h"
#include "platform/types.h"

extern const platform::DialogTemplate SelectTemplate;

// Runs the dialog; answers 6 Import, 7 Next, 2 Stop, -1 when it cannot be shown.
int ShowSelectDialog(platform::WindowHandle owner);
