// The signal handler that removes named temporaries before the process ends.
#include "temp_registry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "signal_chain.h"

namespace platform::temps {
namespace {

struct Entry {
  // The handler reads this flag to decide whether folder and name may be used.
  volatile sig_atomic_t used;
  int folder;
  char name[16];
};

constexpr int EntryCount = 8;
Entry entries[EntryCount];

// Signals whose default action ends the process, and the action each had
// before ours.
constexpr int FixedSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,
                                SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,   SIGALRM, SIGTERM,
                                SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS, SIGIO, SIGPWR};
struct sigaction previous[_NSIG];
bool installed = false;

void RemoveTemporaries(int signal, siginfo_t* info, void* context) {
  // A chained handler may return to the interrupted code, which must find its errno unchanged.
  const int saved = errno;
  for (Entry& entry : entries)
    if (entry.used) unlinkat(entry.folder, entry.name, 0);
  errno = saved;
  // Then whatever the signal did before: the previous handler, or the
  // default action, which ends the process.
  const struct sigaction& before = previous[signal];
  const bool chained = (before.sa_flags & SA_SIGINFO) != 0 ? before.sa_sigaction != nullptr
                                                          : before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN;
  // Without a handler to chain to, the process ends next and the entries are finished with.
  // Otherwise they stay until their owner calls Unregister.
  if (!chained)
    for (Entry& entry : entries) entry.used = 0;
  PassSignalOn(before, signal, info, context);
}

void Install(int signal) {
  struct sigaction current {};
  if (sigaction(signal, nullptr, &current) != 0) return;
  if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) return;  // cannot end us
  // Stored before our handler goes in, because a signal may arrive right after that and the
  // handler looks here.
  previous[signal] = current;
  struct sigaction ours {};
  ours.sa_sigaction = RemoveTemporaries;
  ours.sa_flags = SA_SIGINFO | SA_RESTART;
  // Holds other signals back while the handler runs, so that a second one does not interrupt the
  // removal.
  sigfillset(&ours.sa_mask);
  sigaction(signal, &ours, nullptr);
}

void InstallAll() {
  if (installed) return;
  installed = true;
  for (int signal : FixedSignals) Install(signal);
  // SIGRTMIN and SIGRTMAX may be known only at run time, so they cannot stand in the constexpr
  // list.
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) Install(signal);
}

}  // namespace

int Register(int folder, const char* name) noexcept {
  InstallAll();
  for (int i = 0; i < EntryCount; ++i) {
    Entry& entry = entries[i];
    if (entry.used) continue;
    entry.folder = folder;
    std::strncpy(entry.name, name, sizeof entry.name - 1);
    entry.name[sizeof entry.name - 1] = '\0';
    // Set last, when folder and name are complete. The folder descriptor must stay open until
    // Unregister, since the handler passes it to unlinkat.
    entry.used = 1;
    return i;
  }
  return -1;
}

void Unregister(int entry) noexcept {
  if (entry >= 0 && entry < EntryCount) entries[entry].used = 0;
}

SignalBlock::SignalBlock() noexcept {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous_);
}

// Restores the earlier mask instead of unblocking everything, so signals the caller had blocked
// stay blocked and nested blocks work.
SignalBlock::~SignalBlock() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace platform::temps
