/*
 * Calls the earlier handler in the form its flags call for, or else restores the default action
 * and raises the signal again.
 */
#include "signal_chain.h"

namespace platform {

void PassSignalOn(const struct sigaction& before, int signal, siginfo_t* info, void* context) {
  if ((before.sa_flags & SA_SIGINFO) != 0 && before.sa_sigaction != nullptr) {
    before.sa_sigaction(signal, info, context);
    return;
  }
  if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(signal);
    return;
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, signal);
  // A signal is normally blocked while its handler runs; without this, raise() would leave it
  // pending.
  sigprocmask(SIG_UNBLOCK, &just, nullptr);
  raise(signal);
}

}  // namespace platform
