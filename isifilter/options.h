// The options dialog of the BIDS (ISI) filter.
#pragma once
#include "platform/types.h"

extern platform::ModuleHandle IsiInstance;

// Shows the options dialog and keeps the options chosen.
void ShowIsiOptions(platform::WindowHandle owner, const char* iniPath);
