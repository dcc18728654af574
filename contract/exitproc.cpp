#include "exitproc.h"

ExitProcedure ExitProc = nullptr;
int ExitCode = 0;

void RunExitProcs() {
  while (ExitProcedure procedure = ExitProc) {
    ExitProc = nullptr;  // a procedure that puts nothing back ends the chain
    procedure();
  }
}
