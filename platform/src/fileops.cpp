#include "platform/fileops.h"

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

}  // namespace platform
