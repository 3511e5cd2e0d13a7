// The one place where this engine decides a top-level navigation, and where it shuts the engine's other
// ways out of the window: a web view's NavigationStarting, NewWindowRequested and
// LaunchingExternalUriScheme handlers.
#pragma once

#include <webview2_sdk.h>

#include "shell/shell.h"
#include "shell/win32/com.h"

namespace kavri::shell::win32 {

class NavigationGate {
 public:
  // Decides `web_view`'s navigations with `on_navigation`, which outlives the gate.
  NavigationGate(const ComPtr<ICoreWebView2_18>& web_view, NavigationHandler& on_navigation);
  // Every handler goes with the gate.
  ~NavigationGate();
  NavigationGate(const NavigationGate&) = delete;
  NavigationGate& operator=(const NavigationGate&) = delete;

 private:
  ComPtr<ICoreWebView2_18> web_view_;
  NavigationHandler& on_navigation_;
  EventRegistrationToken navigation_starting_{};
  EventRegistrationToken new_window_requested_{};
  EventRegistrationToken launching_external_uri_scheme_{};
};

}  // namespace kavri::shell::win32
