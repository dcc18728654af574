// A plug-in that holds nothing but dialog templates, for the lookup tests.
#include "dialog_templates.h"
#include "platform/loader.h"

extern "C" __attribute__((visibility("default"))) int LIBENTRY(platform::ModuleHandle) { return 1; }

extern "C" __attribute__((visibility("default")))
const platform::DialogTemplate* const DIALOGRESOURCES[] = {&testdlg::Template, &testdlg::NoDefault,
                                                           nullptr};
