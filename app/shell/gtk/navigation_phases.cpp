#include "shell/gtk/navigation_phases.h"

#include <algorithm>

namespace kavri::shell::gtk {
namespace {

// More navigations in flight than a window ever has; past it the oldest is forgotten, and a phase of
// it still to come is decided again, as if it were new.
constexpr std::size_t kMostInFlight = 16;

}  // namespace

Step NavigationPhases::action(std::string_view uri, Frame frame, bool new_window) {
  if (new_window) {
    return Step::kIgnore;
  }
  // A sub-frame is not the gate's; one of unknown frame is decided at its response or its failure.
  if (frame != Frame::kMain) {
    return Step::kUse;
  }
  return settle(uri) == Verdict::kAllow ? Step::kUse : Step::kIgnore;
}

Step NavigationPhases::response(std::string_view uri) {
  if (is_allowed(uri)) {
    return Step::kDefault;
  }
  return settle(uri) == Verdict::kAllow ? Step::kDefault : Step::kIgnore;
}

Step NavigationPhases::failed(std::string_view uri, Failure failure) {
  const bool allowed = is_allowed(uri);
  forget(uri);
  switch (failure) {
    case Failure::kStopped:
      // Decided for the hand-off; the window stays where it was either way.
      static_cast<void>(decide_(uri));
      return Step::kNothing;
    case Failure::kCancelled:
      return Step::kNothing;
    case Failure::kFailed:
      // One let through undecided (a URL the engine cannot load: mailto:, tel:, unknown schemes) is
      // decided now; an allowed page that did not come shows the fault view.
      return allowed || decide_(uri) == Verdict::kAllow ? Step::kShowFault : Step::kNothing;
  }
  return Step::kNothing;
}

void NavigationPhases::committed(std::string_view uri) {
  if (const auto it = std::find(navigations_.begin(), navigations_.end(), uri); it != navigations_.end()) {
    navigations_.erase(navigations_.begin(), it);
  }
}

void NavigationPhases::finished(std::string_view uri) { forget(uri); }

bool NavigationPhases::is_allowed(std::string_view uri) const {
  return std::find(navigations_.begin(), navigations_.end(), uri) != navigations_.end();
}

Verdict NavigationPhases::settle(std::string_view uri) {
  const Verdict verdict = decide_(uri);
  if (verdict == Verdict::kAllow) {
    allow(uri);
  } else {
    forget(uri);
  }
  return verdict;
}

void NavigationPhases::forget(std::string_view uri) { std::erase(navigations_, uri); }

// A navigation started again (a reload, a second click) is the newest.
void NavigationPhases::allow(std::string_view uri) {
  forget(uri);
  if (navigations_.size() == kMostInFlight) {
    navigations_.erase(navigations_.begin());
  }
  navigations_.emplace_back(uri);
}

}  // namespace kavri::shell::gtk
