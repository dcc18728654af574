// Overseer: the unit services through which the library's modules report
// errors and register exit procedures. Every service is a routine variable,
// so that a module can replace it at run time; OverseerStartup fills them
// with the defaults.
#pragma once
#include <cstdint>

using PlainProc = void (*)();
// A module's error reporter: routine name and code.
using UnitErrorProc = void (*)(const char* routine, std::int16_t code);
using ErrorReporterProc = void (*)(const char* unit, const char* routine, std::int16_t code);
using ConflictReporterProc = void (*)(const char* unit, const char* otherUnit);

inline constexpr int ExitChainCapacity = 50;

extern bool BeepBeforeReport;
extern bool Reporting;
extern bool AskContinue;
extern std::int16_t ErrorCode;
extern std::uint8_t HaltCode;
// Positions 1 to ExitChainCount are in use (index 0 is position 1).
extern PlainProc ExitChainTable[ExitChainCapacity];
extern std::uint16_t ExitChainCount;

extern PlainProc BeepProc;
extern void (*Delay)(std::uint16_t milliseconds);
extern void (*SetErrorReporter)(ErrorReporterProc reporter);
extern ErrorReporterProc ReportError;
extern void (*AssignHandler)(UnitErrorProc routine, UnitErrorProc& variable);
extern void (*SetReporting)(bool on);
extern bool (*GetReporting)();
extern bool (*SwapReporting)(bool on);
extern void (*SetAskContinue)(bool on);
extern bool (*GetAskContinue)();
extern void (*SetErrorCode)(std::int16_t code);
extern std::int16_t (*GetErrorCode)();
extern void (*SetHaltProc)(PlainProc halt);
extern PlainProc HaltProc;
extern void (*AddExitProc)(PlainProc routine);
extern PlainProc DropExitProc;
extern void (*SetConflictReporter)(ConflictReporterProc reporter);
extern UnitErrorProc ReportOwnError;
extern ConflictReporterProc ReportConflict;

// Resets the module's state and services and installs RunExitChain as the
// exit procedure.
void OverseerStartup();
// Runs the registered routines, the last registered first, then puts back
// the exit procedure that was installed before.
void RunExitChain();
