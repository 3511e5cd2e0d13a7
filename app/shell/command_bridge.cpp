/*
 * Refuses every command request, naming the command unless building that text throws.
 */
#include "shell/command_bridge.h"

namespace kavri::shell {

Result<void> CommandBridge::dispatch(const CommandRequest& request) const noexcept {
  // An exception that left this noexcept function would end the program.
  try {
    return Error{refusal_text(request.command)};
  } catch (...) {
    return Error{"refused"};
  }
}

std::string refusal_text(std::string_view command_key) {
  return "Command " + std::string(command_key) + " not allowed by ACL";
}

}  // namespace kavri::shell
