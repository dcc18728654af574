#include "optionsdialog.h"

#include "casoptions.h"

// Until the platform has its dialog manager, the dialog ends at once as Abort
// ends it: with the word unchanged.
std::int16_t ShowOptionsDialog(platform::WindowHandle) { return CasOptions; }
