// The one place where this engine decides a top-level navigation, and where it shuts the engine's other
// ways out of the window: a web view's NavigationStarting, NewWindowRequested and
// LaunchingExternalUriScheme handlers.
#pragma once

#include <webview2_sdk.h>

#include "base/result.h"
#include "shell/shell.h"
#include "shell/win32/com.h"
#include "shell/win32/leave_question.h"

namespace kavri::shell::win32 {

class NavigationGate {
 public:
  // Will decide `web_view`'s navigations with `on_navigation`, and let the window's own way off its page
  // through; both outlive the gate.
  NavigationGate(const ComPtr<ICoreWebView2_18>& web_view, NavigationHandler& on_navigation,
                 LeaveQuestion& leave)
      : web_view_(web_view), on_navigation_(on_navigation), leave_(leave) {}
  // Adds the handlers. A web view that lacks one must not load anything: the error is the window's end.
  Result<void> attach();
  // Every handler added goes with the gate.
  ~NavigationGate();
  NavigationGate(const NavigationGate&) = delete;
  NavigationGate& operator=(const NavigationGate&) = delete;

 private:
  ComPtr<ICoreWebView2_18> web_view_;
  NavigationHandler& on_navigation_;
  LeaveQuestion& leave_;
  EventToken navigation_starting_;
  EventToken new_window_requested_;
  EventToken launching_external_uri_scheme_;
};

}  // namespace kavri::shell::win32
