#include "options.h"

#include "isi.h"

platform::ModuleHandle IsiInstance = nullptr;

void ShowIsiOptions(platform::WindowHandle, const char* iniPath) {
  // Until the dialog exists: as if it was opened and cancelled.
  IsiOptions = ReadIsiOptions(iniPath);
}
