// Basic handle types shared by the host, the plug-ins and the platform layer.
#pragma once
#include <cstdint>

namespace platform {

// A window handle is 16 bits wide at the plug-in boundary. The host passes its
// own number; 0 means "no owner".
using WindowHandle = std::uint16_t;

// A loaded library, as the loader knows it.
struct Module;
using ModuleHandle = Module*;

// A dialog while it is open; only the routines of dialog.h touch it. The
// platform keeps it to itself (it is declared outside the exported headers'
// visibility, so that nothing of it is exported).
class DialogWindow;

}  // namespace platform
