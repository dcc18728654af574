// Putting the terminal back as it was when INT, TERM or HUP ends the process
// while something holds it in a state of its own: a dialog's curses screen,
// a progress line.
#pragma once

#pragma GCC visibility push(default)
namespace platform {

// Puts the terminal back. It runs inside a signal handler, so it may call
// only async-signal-safe functions (write, tcsetattr).
using TerminalRestore = void (*)();

// While at least one restore is held, INT, TERM and HUP run every restore
// held, the newest first, and then go on to what the signal did before the
// first one was held: the handler installed then (such as the host's, which
// removes its temporary file) or the default, which ends the process by the
// signal. A signal that was ignored stays ignored. Holding the same restore
// twice holds it twice; each hold is released once.
void HoldTerminalRestore(TerminalRestore restore) noexcept;
void ReleaseTerminalRestore(TerminalRestore restore) noexcept;

}  // namespace platform
#pragma GCC visibility pop
