// The last failed operation on a file that a plug-in keeps for itself (its
// settings file), in words: which operation, which file, the system's reason.
// The host names it when that failure ends the process or a save fails.
#pragma once
#include <string>

#pragma GCC visibility push(default)
namespace platform {

struct FileFailure {
  unsigned serial = 0;  // failures noted so far in this process; 0: none yet
  int stopCode = 0;     // the runtime-error code it became, 0 when it stops nothing
  std::string text;     // "cannot write the new version of FILE: No space left on device"
};

void NoteFileFailure(int stopCode, const std::string& text) noexcept;
FileFailure LastFileFailure();

}  // namespace platform
#pragma GCC visibility pop
