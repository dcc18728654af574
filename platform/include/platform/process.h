// Ending the host's process. Every stop of a plug-in (runtime error, unit
// services' halt) goes through EndProcess, so that the host can flush what it
// has already written and tests can observe the stop.
#pragma once

#pragma GCC visibility push(default)
namespace platform {

using ProcessEndHook = void (*)(int exitCode);

// Runs the hook (if any), flushes the C streams and ends the process with the
// code as its exit status.
[[noreturn]] void EndProcess(int exitCode) noexcept;

// Installs the hook that runs before the process ends; answers the previous one.
ProcessEndHook SetProcessEndHook(ProcessEndHook hook) noexcept;

}  // namespace platform
#pragma GCC visibility pop
