/*
 * Chooses the front end: given keys win, even an empty string; else the terminal if standard input
 * or error is one and it is available; else the batch one.
 */
#include <unistd.h>

#include "platform/frontend.h"

namespace platform {

std::unique_ptr<FrontEnd> MakeFrontEnd(const std::optional<std::string>& keys, bool quiet) {
  if (keys.has_value())
    return std::make_unique<ScriptedFrontEnd>(ScriptedFrontEnd::ParseKeys(*keys), quiet);
  if ((isatty(STDIN_FILENO) || isatty(STDERR_FILENO)) && TerminalFrontEnd::Available())
    return std::make_unique<TerminalFrontEnd>(quiet);
  return std::make_unique<BatchFrontEnd>(quiet);
}

}  // namespace platform
