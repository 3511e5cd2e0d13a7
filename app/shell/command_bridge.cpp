#include "shell/command_bridge.h"

#include <string>
#include <string_view>

namespace kavri::shell {
namespace {

void append_scope(CommandScope& to, const Scope& scope) {
  to.allow.insert(to.allow.end(), scope.allow.begin(), scope.allow.end());
  to.deny.insert(to.deny.end(), scope.deny.begin(), scope.deny.end());
}

}  // namespace

Result<void> CommandBridge::dispatch(const CommandRequest& request) const {
  const auto grants =
      permissions_.look_up(request.command, request.window_label, request.webview_label, request.origin);
  if (!grants) {
    return Error{refusal_text(request.command)};
  }
  const std::string_view key = request.command;
  const std::size_t bar = key.find('|');
  const std::string_view facility_name = key.substr(0, bar);
  const std::string_view command_name =
      bar == std::string_view::npos ? std::string_view() : key.substr(bar + 1);
  for (const Facility& facility : facilities_) {
    if (facility.name != facility_name) {
      continue;
    }
    for (const Command& command : facility.commands) {
      if (command.name != command_name) {
        continue;
      }
      CommandScope scope;
      if (const auto global = permissions_.global_scopes.find(facility_name);
          global != permissions_.global_scopes.end()) {
        append_scope(scope, global->second);
      }
      for (const Grant& grant : *grants) {
        if (!grant.scope) {
          continue;
        }
        if (const auto found = permissions_.command_scopes.find(*grant.scope);
            found != permissions_.command_scopes.end()) {
          append_scope(scope, found->second);
        }
      }
      return command.run(request, scope);
    }
  }
  return Error{"command " + std::string(key) + " not found"};
}

}  // namespace kavri::shell
