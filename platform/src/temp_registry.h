// The temporaries that have a name while a replacement is written: removed
// when a signal ends the process, from a handler that only uses calls that are
// safe there.
#pragma once
#include <signal.h>

namespace platform::temps {

// Notes the name in the folder (descriptor) for removal on a signal; the
// first call installs the handlers. Answers the entry, or -1 when the table
// is full.
int Register(int folder, const char* name) noexcept;
// Forgets the entry (the file has been renamed or removed).
void Unregister(int entry) noexcept;

// Holds back every signal that can be held back while it lives, so that a
// step of several calls is not cut in the middle by a handler.
class SignalBlock {
 public:
  SignalBlock() noexcept;
  ~SignalBlock();
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace platform::temps
