// The record of the last failed file operation.
#include "platform/filefailure.h"

namespace platform {
namespace {
FileFailure last;
}

void NoteFileFailure(int stopCode, const std::string& text) noexcept {
  ++last.serial;
  last.stopCode = stopCode;
  try {
    last.text = text;
  } catch (...) {
    last.text.clear();  // the serial still tells that something failed
  }
}

FileFailure LastFileFailure() { return last; }

}  // namespace platform
