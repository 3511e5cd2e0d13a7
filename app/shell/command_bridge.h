// The command bridge's engine-neutral half: every page request is checked against the permission
// tables before anything of it runs.
#pragma once

#include <vector>

#include "context/permissions.h"
#include "base/result.h"
#include "shell/shell.h"

namespace kavri::shell {

class CommandBridge {
 public:
  CommandBridge(const Permissions& permissions, const std::vector<Facility>& facilities)
      : permissions_(permissions), facilities_(facilities) {}

  // Runs the request's command if the tables grant it; otherwise answers with the refusal text and runs
  // nothing. Safe on any thread: it only reads the tables and the facilities.
  Result<void> dispatch(const CommandRequest& request) const;

 private:
  const Permissions& permissions_;
  const std::vector<Facility>& facilities_;
};

}  // namespace kavri::shell
