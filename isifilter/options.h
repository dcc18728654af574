// The options dialog of the BIDS (ISI) filter.
#pragma once
#include "platform/dialog.h"
#include "platform/types.h"

extern platform::ModuleHandle IsiInstance;
extern const platform::DialogTemplate OptDlgTemplate;

// Shows the options dialog "OPTDLG" and keeps the options chosen; "Ok"
// also stores them in the settings file.
void ShowIsiOptions(platform::WindowHandle owner, const char* iniPath);
