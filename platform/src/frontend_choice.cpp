#include <unistd.h>

#include "platform/frontend.h"

namespace platform {

std::unique_ptr<FrontEnd> MakeFrontEnd(const std::optional<std::string>& keys) {
  if (keys.has_value())
    return std::make_unique<ScriptedFrontEnd>(ScriptedFrontEnd::ParseKeys(*keys));
  if ((isatty(STDIN_FILENO) || isatty(STDERR_FILENO)) && TerminalFrontEnd::Available())
    return std::make_unique<TerminalFrontEnd>();
  return std::make_unique<BatchFrontEnd>();
}

}  // namespace platform
