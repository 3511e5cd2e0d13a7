#include "shell/gtk/navigation_phases.h"

#include <algorithm>

#include "shell/origin.h"
#include "url/url.h"

namespace kavri::shell::gtk {
namespace {

// More navigations in flight than a window ever has; past it the oldest is forgotten, and a phase of
// it still to come is decided again, as if it were new.
constexpr std::size_t kMostInFlight = 16;

}  // namespace

bool WarmHold::holds(std::string_view uri) const {
  if (origin_.empty()) {
    return false;
  }
  const auto target = url::parse(uri);
  return target && origin_of(*target) == origin_;
}

Step NavigationPhases::action(std::string_view uri, Frame frame, bool new_window) {
  if (new_window) {
    return Step::kIgnore;
  }
  // A sub-frame is not the gate's; one of unknown frame is decided at its response or its failure.
  if (frame != Frame::kMain) {
    return Step::kUse;
  }
  if (decide_(uri) == Verdict::kRefuse) {
    forget(uri);
    return Step::kIgnore;
  }
  if (warm_.holds(uri)) {
    allow(uri, Phase::kHeld);
    return Step::kHold;
  }
  allow(uri, Phase::kAllowed);
  return Step::kUse;
}

Step NavigationPhases::response(std::string_view uri) {
  if (Navigation* navigation = find(uri); navigation != nullptr && navigation->phase != Phase::kHeld) {
    navigation->phase = Phase::kResponded;
    return Step::kDefault;
  }
  if (decide_(uri) == Verdict::kRefuse) {
    forget(uri);
    return Step::kIgnore;
  }
  allow(uri, Phase::kResponded);
  return Step::kDefault;
}

Step NavigationPhases::failed(std::string_view uri, Failure failure) {
  const Navigation* navigation = find(uri);
  const bool allowed = navigation != nullptr && navigation->phase != Phase::kHeld;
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
  const auto it = std::find_if(navigations_.begin(), navigations_.end(),
                               [uri](const Navigation& n) { return n.uri == uri; });
  if (it != navigations_.end()) {
    navigations_.erase(navigations_.begin(), it);
  }
}

void NavigationPhases::finished(std::string_view uri) { forget(uri); }

void NavigationPhases::stop_waiting() {
  warm_.stop_waiting();
  for (Navigation& navigation : navigations_) {
    if (navigation.phase == Phase::kHeld) {
      navigation.phase = Phase::kAllowed;
    }
  }
}

NavigationPhases::Navigation* NavigationPhases::find(std::string_view uri) {
  const auto it = std::find_if(navigations_.begin(), navigations_.end(),
                               [uri](const Navigation& n) { return n.uri == uri; });
  return it == navigations_.end() ? nullptr : &*it;
}

void NavigationPhases::forget(std::string_view uri) {
  std::erase_if(navigations_, [uri](const Navigation& n) { return n.uri == uri; });
}

// A navigation started again (a reload, a second click) is the newest.
void NavigationPhases::allow(std::string_view uri, Phase phase) {
  forget(uri);
  if (navigations_.size() == kMostInFlight) {
    navigations_.erase(navigations_.begin());
  }
  navigations_.push_back({std::string(uri), phase});
}

}  // namespace kavri::shell::gtk
