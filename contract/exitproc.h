// The library's chain of exit procedures. Each procedure that installs itself
// remembers the one it replaces and puts it back when it runs, so that the
// rest of the chain runs after it. WEP runs the chain at unload.
#pragma once

using ExitProcedure = void (*)();

extern ExitProcedure ExitProc;
// The exit type WEP was given, kept as the library's exit code.
extern int ExitCode;

// Runs the installed procedures, the most recently installed first.
void RunExitProcs();
