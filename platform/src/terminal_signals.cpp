// The signal handler that puts the terminal back before the process ends.
#include "platform/terminal_signals.h"

#include <cerrno>
#include <csignal>

#include "signal_chain.h"

namespace platform {
namespace {

constexpr int Watched[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int WatchedCount = sizeof Watched / sizeof Watched[0];
constexpr int MaxHeld = 8;

// Changed only with the watched signals blocked, read by the handler.
TerminalRestore held[MaxHeld];
volatile sig_atomic_t heldCount = 0;
// The handler is in a signal's chain, and what the signal did before it.
bool installed[WatchedCount];
struct sigaction before[WatchedCount];

sigset_t WatchedSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : Watched) sigaddset(&set, signal);
  return set;
}

int IndexOf(int signal) {
  for (int i = 0; i < WatchedCount; ++i)
    if (Watched[i] == signal) return i;
  return 0;
}

extern "C" void RestoreThenGoOn(int signal, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  for (int i = heldCount; i-- > 0;) held[i]();
  heldCount = 0;
  errno = savedErrno;
  // Then what the signal did before: a handler, or the default action, which
  // ends the process.
  PassSignalOn(before[IndexOf(signal)], signal, info, context);
}

bool Ours(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == &RestoreThenGoOn;
}

void InstallHandlers() {
  struct sigaction ours {};
  ours.sa_sigaction = &RestoreThenGoOn;
  ours.sa_mask = WatchedSet();
  ours.sa_flags = SA_SIGINFO | SA_RESTART;
  for (int i = 0; i < WatchedCount; ++i) {
    struct sigaction current {};
    if (installed[i] || sigaction(Watched[i], nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) continue;  // cannot end us
    before[i] = current;
    installed[i] = sigaction(Watched[i], &ours, nullptr) == 0;
  }
}

// A handler installed after ours may call ours in its turn: then ours stays,
// holding nothing, and passes the signal on.
void PutBackHandlers() {
  for (int i = 0; i < WatchedCount; ++i) {
    struct sigaction current {};
    if (!installed[i] || sigaction(Watched[i], nullptr, &current) != 0 || !Ours(current)) continue;
    sigaction(Watched[i], &before[i], nullptr);
    installed[i] = false;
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
