// Going on, from inside one of the platform's signal handlers, with what the
// signal did before the handler was installed. Only calls that are safe in a
// signal handler.
#pragma once
#include <signal.h>

namespace platform {

// True when the action runs a handler (not the default action, not ignored).
bool RunsAHandler(const struct sigaction& action) noexcept;

// Runs the handler the signal had before; or, when it had none, takes the
// default action, which ends the process.
void ChainToPrevious(const struct sigaction& previous, int signal, siginfo_t* info, void* context) noexcept;

}  // namespace platform
