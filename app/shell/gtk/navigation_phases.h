// The navigation gate's decisions, apart from the engine. This engine tells the window of a top-level
// navigation in several phases (its action, its main resource's response, the failure of its load) and
// does not always say at the first which frame it is for. Each navigation is decided once, at the first
// phase that knows it is top-level; the later phases of an allowed one go on undecided. What the page
// guard stopped before it was sent comes back as a failed load and is decided then.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/navigation_decision.h"

namespace kavri::shell::gtk {

// The window's decision on a top-level navigation, by its URI (it may hand a refused one off).
using Decide = std::function<Verdict(std::string_view uri)>;

// The frame a navigation action is for, as its fetch destination says: "document" is the main frame.
// Requests to insecure origins and URLs the engine cannot load carry none.
enum class Frame { kMain, kSubFrame, kUnknown };

enum class Failure {
  kStopped,    // the page guard stopped the request before it was sent; the URI is the original one
  kCancelled,  // the window cancelled the load, or another navigation replaced it
  kFailed,     // anything else: the network, the certificate, a URL the engine cannot load
};

// What the engine is told.
enum class Step {
  kUse,        // the navigation goes on
  kIgnore,     // it stops, and the window stays on the page it shows
  kDefault,    // the engine's own handling: a response already decided, shown or downloaded as its type says
  kShowFault,  // the window shows its fault view for the load
  kNothing,    // handled: nothing loads and nothing is shown
};

class NavigationPhases {
 public:
  explicit NavigationPhases(Decide decide) : decide_(std::move(decide)) {}

  // A navigation action of the view; new_window when it asks for a window of its own (a middle click,
  // a modified click that the link interceptor left alone).
  Step action(std::string_view uri, Frame frame, bool new_window);
  // The response for the main frame's main resource.
  Step response(std::string_view uri);
  // The main frame's load failed.
  Step failed(std::string_view uri, Failure failure);
  // The main frame's load committed: navigations started before this one have been replaced or
  // redirected, and no phase of theirs is still to come.
  void committed(std::string_view uri);
  void finished(std::string_view uri);

  // The navigations the gate knows of; a page that navigates without end cannot make it grow.
  std::size_t in_flight() const { return navigations_.size(); }

 private:
  bool is_allowed(std::string_view uri) const;
  // Decides a navigation, and keeps an allowed one for its phases still to come.
  Verdict settle(std::string_view uri);
  void forget(std::string_view uri);
  void allow(std::string_view uri);

  Decide decide_;
  // The allowed navigations still to come to an end, oldest first. Keyed by URI: the engine's phases
  // carry nothing else that they share.
  std::vector<std::string> navigations_;
};

}  // namespace kavri::shell::gtk
