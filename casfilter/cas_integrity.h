// Start-up's check of the library's own file against its stamp.
#pragma once
#include "platform/types.h"

// Reports a failure under "casfilter.CheckIntegrity" with the code of
// CheckFileStamp.
void CheckIntegrity(platform::ModuleHandle self);
