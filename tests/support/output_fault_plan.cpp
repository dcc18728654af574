// The output fault plan of refimport_faults, the test build of refimport: read
// from the environment before main runs. REFIMPORT_FAULT_AT=n makes the n-th
// output operation fail, REFIMPORT_KILL_AT=n kills the process just before it
// runs, and REFIMPORT_FAULT_LOG names a file that receives one letter per
// operation (C create, W write, K commit, X close) as it happens.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "output.h"

namespace {

int counted = 0;
int failAt = 0;
int killAt = 0;
int logFd = -1;

// A full disk for a write, a read-only folder for the creation, an I/O error
// for the rest.
int ErrorFor(OutputOp op) {
  switch (op) {
    case OutputOp::Write: return ENOSPC;
    case OutputOp::Create: return EROFS;
    default: return EIO;
  }
}

int Hook(OutputOp op) {
  ++counted;
  if (logFd >= 0) (void)!write(logFd, &"CWKX"[static_cast<int>(op)], 1);
  if (counted == killAt) raise(SIGKILL);
  return counted == failAt ? ErrorFor(op) : 0;
}

int Number(const char* name) {
  const char* text = std::getenv(name);
  return text != nullptr ? std::atoi(text) : 0;
}

[[maybe_unused]] const bool installed = [] {
  failAt = Number("REFIMPORT_FAULT_AT");
  killAt = Number("REFIMPORT_KILL_AT");
  if (const char* log = std::getenv("REFIMPORT_FAULT_LOG"))
    logFd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  SetOutputFaultHook(&Hook);
  return true;
}();

}  // namespace
