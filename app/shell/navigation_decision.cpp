/*
 * Parses a raw URI and lets the window's handler judge the result; text that does not parse is
 * refused before the handler is called.
 */
#include "shell/navigation_decision.h"

#include "url/url.h"

namespace kavri::shell {

NavigationDecision decide(std::string_view uri, const NavigationHandler& handler) {
  const auto target = url::parse(uri);
  if (!target) {
    return {.verdict = Verdict::kRefuse, .href = std::string(uri)};
  }
  const bool allowed = handler ? handler(*target) : true;
  return {.verdict = allowed ? Verdict::kAllow : Verdict::kRefuse, .href = std::string(target->href())};
}

}  // namespace kavri::shell
