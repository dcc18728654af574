/*
 * Supplies the default error reporting, halting and exit-chain services and installs them in the
 * routine variables. OverseerStartup must run first, because the variables are null until then. An
 * error goes through ReportError to StandardReport, which records the code, shows a message if
 * reporting is on, and may end the process through HaltProc. The defaults call one another through
 * the variables too, so replacing one service also changes what the others do. Registered exit
 * routines wait in a fixed table until RunExitChain empties it from the end.
 */
#include "cas_overseer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "exitproc.h"
#include "platform/chars.h"
#include "platform/messagebox.h"
#include "platform/process.h"

bool BeepBeforeReport = true;
bool Reporting = true;
bool AskContinue = true;
std::int16_t ErrorCode = 0;
std::uint8_t HaltCode = 0;
PlainProc ExitChainTable[ExitChainCapacity] = {};
std::uint16_t ExitChainCount = 0;

PlainProc BeepProc = nullptr;
void (*Delay)(std::uint16_t) = nullptr;
void (*SetErrorReporter)(ErrorReporterProc) = nullptr;
ErrorReporterProc ReportError = nullptr;
void (*AssignHandler)(UnitErrorProc, UnitErrorProc&) = nullptr;
void (*SetReporting)(bool) = nullptr;
bool (*GetReporting)() = nullptr;
bool (*SwapReporting)(bool) = nullptr;
void (*SetAskContinue)(bool) = nullptr;
bool (*GetAskContinue)() = nullptr;
void (*SetErrorCode)(std::int16_t) = nullptr;
std::int16_t (*GetErrorCode)() = nullptr;
void (*SetHaltProc)(PlainProc) = nullptr;
PlainProc HaltProc = nullptr;
void (*AddExitProc)(PlainProc) = nullptr;
PlainProc DropExitProc = nullptr;
void (*SetConflictReporter)(ConflictReporterProc) = nullptr;
UnitErrorProc ReportOwnError = nullptr;
ConflictReporterProc ReportConflict = nullptr;

namespace {

constexpr std::size_t ReportTextLimit = 80;
constexpr const char* OverseerCaption = "Overseer";

ExitProcedure PreviousExitProc = nullptr;

void StandardBeep() { platform::MessageBeep(0xFFFF); }

void WaitTicks(std::uint16_t milliseconds) {
  const std::uint32_t start = platform::GetTickCount();
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it is
  // 32. The loop keeps the processor busy until the time is up.
  while (static_cast<std::int32_t>(platform::GetTickCount() - start) < milliseconds) {
  }
}

void StoreErrorReporter(ErrorReporterProc reporter) { ReportError = reporter; }
// Writes through the reference, so it is the caller's own handler variable that changes.
void StoreHandler(UnitErrorProc routine, UnitErrorProc& variable) { variable = routine; }
void StoreReporting(bool on) { Reporting = on; }
bool FetchReporting() { return Reporting; }
bool ExchangeReporting(bool on) {
  const bool previous = Reporting;
  Reporting = on;
  return previous;
}
void StoreAskContinue(bool on) { AskContinue = on; }
bool FetchAskContinue() { return AskContinue; }
void StoreErrorCode(std::int16_t code) { ErrorCode = code; }
std::int16_t FetchErrorCode() { return ErrorCode; }
void StoreHaltProc(PlainProc halt) { HaltProc = halt; }
void HaltProcess() { platform::EndProcess(HaltCode); }
void StoreConflictReporter(ConflictReporterProc reporter) { ReportConflict = reporter; }

// A routine or unit name as the services take it: at most 255 characters.
std::string NameText(const char* name) {
  // A null name becomes empty text, so a report can still be put together.
  if (name == nullptr) return "";
  return std::string(name, strnlen(name, 255));
}

std::string Cut(std::string text) {
  if (text.size() > ReportTextLimit) text.resize(ReportTextLimit);
  return text;
}

// Builds the message, asks if allowed, and halts unless the user chooses to go on. Code -26 reads
// "Error -26 ($-1A) in Unit.Routine".
void StandardReport(const char* unit, const char* routine, std::int16_t code) {
  // The code is stored before the reporting test, so GetErrorCode answers it even when no message
  // is shown.
  SetErrorCode(code);
  if (!GetReporting()) return;
  if (BeepBeforeReport) BeepProc();
  const int magnitude = code < 0 ? -static_cast<int>(code) : code;
  char numbers[32];
  std::snprintf(numbers, sizeof numbers, "%d ($%s%X)", code, code < 0 ? "-" : "", magnitude);
  std::string text = Cut("Error " + std::string(numbers) + " in " + NameText(unit) + "." + NameText(routine));
  unsigned style = platform::MB_ICONSTOP | platform::MB_OK;
  if (GetAskContinue()) {
    // The second cut keeps the text within the 80 characters after the question is added. No is
    // the default button, so a plain Enter halts.
    text = Cut(text + ". Continue?");
    style = platform::MB_YESNO | platform::MB_ICONEXCLAMATION | platform::MB_DEFBUTTON2;
  }
  const int answer = platform::MessageBox(0, text.c_str(), OverseerCaption, style);
  if (answer == platform::IDOK || answer == platform::IDNO) {
    // A replaced HaltProc may return, so the routine leaves here rather than reach the second halt
    // below.
    HaltProc();
    return;
  }
  // Yes comes here and returns to the caller. With the question turned off, an answer other than
  // OK still halts.
  if (!GetAskContinue()) HaltProc();
}

void StandardConflictReport(const char* unit, const char* otherUnit) {
  const std::string text = Cut("ID conflict units " + NameText(unit) + " - " + NameText(otherUnit));
  platform::MessageBox(0, text.c_str(), OverseerCaption, platform::MB_ICONSTOP | platform::MB_OK);
  // Set before HaltProc, because HaltProcess hands HaltCode to the system as the exit code. A
  // conflict is shown even when Reporting is off.
  HaltCode = 255;
  HaltProc();
}

void OwnError(const char* routine, std::int16_t code) { ReportError("Overseer", routine, code); }

void RegisterExitProc(PlainProc routine) {
  if (ExitChainCount >= ExitChainCapacity) {
    // With all 50 places taken the routine is not registered. Code 1 tells the caller so, and a
    // successful registration sets 0.
    SetErrorCode(1);
    if (GetReporting()) ReportOwnError("ExitChain", GetErrorCode());
    return;
  }
  ExitChainTable[ExitChainCount++] = routine;
  SetErrorCode(0);
}

void DropLastExitProc() {
  // Only the count goes down; the stale entry stays in the table until it is overwritten. An empty
  // chain is left as it is.
  if (ExitChainCount > 0) --ExitChainCount;
  SetErrorCode(0);
}

}  // namespace

void OverseerStartup() {
  BeepBeforeReport = true;
  HaltCode = 0;
  ErrorCode = 0;
  BeepProc = StandardBeep;
  Delay = WaitTicks;
  SetErrorReporter = StoreErrorReporter;
  AssignHandler = StoreHandler;
  SetReporting = StoreReporting;
  GetReporting = FetchReporting;
  SwapReporting = ExchangeReporting;
  SetAskContinue = StoreAskContinue;
  GetAskContinue = FetchAskContinue;
  SetErrorCode = StoreErrorCode;
  GetErrorCode = FetchErrorCode;
  SetHaltProc = StoreHaltProc;
  AddExitProc = RegisterExitProc;
  DropExitProc = DropLastExitProc;
  SetConflictReporter = StoreConflictReporter;
  ReportOwnError = OwnError;
  // From here on the setters are called through their own variables, so the assignments above must
  // come first.
  SetErrorReporter(StandardReport);
  SetHaltProc(HaltProcess);
  SetConflictReporter(StandardConflictReport);
  SetReporting(true);
  SetAskContinue(true);
  std::memset(ExitChainTable, 0, sizeof ExitChainTable);
  ExitChainCount = 0;
  // The installed procedure must be saved before ExitProc is overwritten, or RunExitChain would
  // have nothing but itself to put back.
  PreviousExitProc = ExitProc;
  ExitProc = RunExitChain;
}

void RunExitChain() {
  while (ExitChainCount > 0) {
    // The count is one past the last entry: with three routines registered, indexes 2, 1 and 0 run
    // in that order.
    ExitChainTable[ExitChainCount - 1]();
    --ExitChainCount;
  }
  ExitProc = PreviousExitProc;
}
