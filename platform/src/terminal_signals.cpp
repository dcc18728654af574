// The signal handler that puts the terminal back before the process ends.
#include "platform/terminal_signals.h"

#include <cerrno>
#include <csignal>

namespace platform {
namespace {

constexpr int Watched[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int WatchedCount = sizeof Watched / sizeof Watched[0];
constexpr int MaxHeld = 8;

// Changed only with the watched signals blocked, read by the handler.
TerminalRestore held[MaxHeld];
volatile sig_atomic_t heldCount = 0;
struct sigaction before[WatchedCount];
bool installed[WatchedCount];

sigset_t WatchedSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : Watched) sigaddset(&set, signal);
  return set;
}

void PutBackHandlers() {
  for (int i = 0; i < WatchedCount; ++i) {
    if (installed[i]) sigaction(Watched[i], &before[i], nullptr);
    installed[i] = false;
  }
}

extern "C" void RestoreThenResignal(int signal) {
  const int savedErrno = errno;
  for (int i = heldCount; i-- > 0;) held[i]();
  heldCount = 0;
  PutBackHandlers();
  // Pending until this handler returns; then what was there before acts.
  raise(signal);
  errno = savedErrno;
}

void InstallHandlers() {
  struct sigaction action {};
  action.sa_handler = &RestoreThenResignal;
  action.sa_mask = WatchedSet();
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < WatchedCount; ++i) {
    if (sigaction(Watched[i], nullptr, &before[i]) != 0) continue;
    if (before[i].sa_handler == SIG_IGN && !(before[i].sa_flags & SA_SIGINFO)) continue;
    installed[i] = sigaction(Watched[i], &action, nullptr) == 0;
  }
}

// Runs with the watched signals blocked.
class Blocked {
 public:
  Blocked() {
    const sigset_t set = WatchedSet();
    sigprocmask(SIG_BLOCK, &set, &saved_);
  }
  ~Blocked() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

 private:
  sigset_t saved_;
};

}  // namespace

void HoldTerminalRestore(TerminalRestore restore) noexcept {
  Blocked blocked;
  if (heldCount == MaxHeld) return;
  if (heldCount == 0) InstallHandlers();
  held[heldCount] = restore;
  heldCount = heldCount + 1;
}

void ReleaseTerminalRestore(TerminalRestore restore) noexcept {
  Blocked blocked;
  for (int i = heldCount; i-- > 0;) {
    if (held[i] != restore) continue;
    for (int j = i; j + 1 < heldCount; ++j) held[j] = held[j + 1];
    heldCount = heldCount - 1;
    if (heldCount == 0) PutBackHandlers();
    return;
  }
}

}  // namespace platform
