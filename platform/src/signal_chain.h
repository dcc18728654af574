// What a handler of ours does last: passes the signal on to what it did
// before. Async-signal-safe.
#pragma once
#include <csignal>

namespace platform {

// Calls the handler that was installed before ours, or, where there was none
// (the default action, or ignored), ends the process by the signal's default
// action.
void PassSignalOn(const struct sigaction& before, int signal, siginfo_t* info, void* context);

}  // namespace platform
