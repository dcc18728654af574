// Running refimport as a child process and collecting what it printed.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/fixtures.h"

struct RunResult {
  int status = -1;  // the exit status
  std::string out;
  std::string err;
};

inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a shell command line, its standard input from stdinFile (or empty).
inline RunResult RunShell(std::string command, const std::string& stdinFile = "") {
  static int counter = 0;
  const std::string base = "/tmp/refimport-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
  command = "(" + command + ") >" + base + ".out 2>" + base + ".err";
  command += " <" + (stdinFile.empty() ? std::string("/dev/null") : ShellQuote(stdinFile));
  RunResult result;
  const int raw = std::system(command.c_str());
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = ReadFile(base + ".out");
  result.err = ReadFile(base + ".err");
  std::remove((base + ".out").c_str());
  std::remove((base + ".err").c_str());
  return result;
}

inline std::string RefimportCommand(const std::vector<std::string>& args) {
  std::string command = ShellQuote(std::string(BIN_DIR) + "/refimport");
  for (const std::string& a : args) command += ' ' + ShellQuote(a);
  return command;
}

// Runs refimport with the arguments (each quoted for the shell).
inline RunResult RunRefimport(const std::vector<std::string>& args, const std::string& stdinFile = "") {
  return RunShell(RefimportCommand(args), stdinFile);
}

// True when the program is on the PATH.
inline bool HaveProgram(const std::string& name) {
  return std::system(("command -v " + ShellQuote(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// A settings file of its own for one test, holding the content; the test
// removes it when it is done.
inline std::string TempSettings(const std::string& content) {
  char name[] = "/tmp/refimport-ini-XXXXXX";
  const int fd = mkstemp(name);
  close(fd);
  WriteFile(name, content);
  return name;
}
