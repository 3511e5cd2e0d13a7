// The command bridge's engine-neutral half: the answer to every command request that a page sends.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/shell.h"

namespace kavri::shell {

class CommandBridge {
 public:
  // No capability is defined anywhere in the program, so no page, local or remote, is granted any
  // command: every request is refused with the refusal text, and nothing of it runs. Safe on any thread;
  // a request that cannot even be answered is refused all the same.
  Result<void> dispatch(const CommandRequest& request) const noexcept;
};

// The answer to a page whose command request was refused.
std::string refusal_text(std::string_view command_key);

}  // namespace kavri::shell
