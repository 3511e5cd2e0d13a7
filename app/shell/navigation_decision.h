// How a window decides a top-level navigation, on either engine: the engine's gate brings the URI as
// the engine gives it, and the window's navigation handler decides on the parsed URL.
#pragma once

#include <string>
#include <string_view>

#include "shell/shell.h"

namespace kavri::shell {

enum class Verdict { kAllow, kRefuse };

struct NavigationDecision {
  Verdict verdict;
  // What the observer is told: the parsed URL's href, or the URI as it came when it does not parse.
  std::string href;
};

// What the parser cannot read is refused, since the engine could not sensibly load it either; without a
// handler, everything else is allowed. A handler's failure comes out: the gate that asked refuses.
NavigationDecision decide(std::string_view uri, const NavigationHandler& handler);

}  // namespace kavri::shell
