/*
 * Lets one installed hook make file operations fail: a nonzero answer from it goes into errno,
 * while 0 or no hook means no fault.
 */
#include "platform/fileops.h"

#include <cerrno>

namespace platform {
namespace {

FileOpHook hook = nullptr;

}  // namespace

FileOpHook SetFileOpHook(FileOpHook next) noexcept {
  const FileOpHook previous = hook;
  hook = next;
  return previous;
}

int FileOpFault(FileOp op) noexcept { return hook != nullptr ? hook(op) : 0; }

bool FileOpInjected(FileOp op) noexcept {
  const int error = FileOpFault(op);
  if (error == 0) return false;
  errno = error;
  return true;
}

}  // namespace platform
