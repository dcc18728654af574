// Where the host's settings file lies, and what became of the filters' work
// on it.
#pragma once
#include <string>

// The settings file: the one named, or refimport.ini in the user's
// configuration directory ($XDG_CONFIG_HOME, else ~/.config; the folder is
// created when missing, the file empty). Checked before any filter runs: its
// links may be followed (platform::FinalPath), it is a regular file that can
// be read (or a named one that does not exist yet), and, forWriting, its
// folder can be written. Answers an empty path and sets error (the path, the
// reason and what to do) otherwise.
std::string ResolveSettingsFile(const std::string& named, bool forWriting, std::string& error);

// The file operation whose failure ended the process with this exit code, in
// words ("cannot write ...: No space left on device"); empty when the stop
// came from elsewhere.
std::string StopCause(int exitCode);

// How many file operations on a settings file have failed so far; a save
// that fails without stopping raises it.
unsigned FileFailures();
