/*
 * Decides whether a web view's navigations go ahead, and refuses its requests for new windows and
 * outside applications. attach() adds the three handlers in turn and stops at the first that
 * cannot be added; the destructor removes those that were, also after an attach() that failed
 * halfway. Only the NavigationStarting handler uses the gate's members, the other two give a fixed
 * answer.
 */
#include "shell/win32/navigation_gate.h"

#include <string>

#include "base/text_win32.h"
#include "shell/navigation_decision.h"

namespace kavri::shell::win32 {

Result<void> NavigationGate::attach() {
  const HRESULT starting = web_view_->add_NavigationStarting(
      make_handler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                   ICoreWebView2NavigationStartingEventArgs*>(
          [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) noexcept {
            // Fails closed: a decision that cannot be made cancels.
            bool allowed = false;
            try {
              CoString uri;
              UINT64 id = 0;
              // Without both the address and the id, allowed stays false and the navigation is
              // cancelled.
              if (SUCCEEDED(args->get_Uri(uri.put())) && uri.get() != nullptr &&
                  SUCCEEDED(args->get_NavigationId(&id))) {
                const std::string target = to_utf8(uri.str());
                // The leave question comes first: its navigation to the empty page must not depend
                // on decide(), and the call also records the id by which LeaveQuestion knows the
                // completion. For the rest, each verdict but kAllow cancels.
                allowed = leave_.is_leaving(target, id) ||
                          decide(target, on_navigation_).verdict == Verdict::kAllow;
              }
            } catch (...) {
              allowed = false;
            }
            // Stands behind the try block, so that a caught exception reaches it as well and
            // cancels.
            args->put_Cancel(allowed ? FALSE : TRUE);
            return S_OK;
          })
          .get(),
      navigation_starting_.put());
  if (!navigation_starting_.hold(starting)) {
    return handler_failure("NavigationStarting", starting);
  }
  // Handled, with no window: nothing opens, nothing is handed off, the window stays.
  const HRESULT new_window = web_view_->add_NewWindowRequested(
      make_handler<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*,
                   ICoreWebView2NewWindowRequestedEventArgs*>(
          [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) noexcept {
            args->put_Handled(TRUE);
            return S_OK;
          })
          .get(),
      new_window_requested_.put());
  if (!new_window_requested_.hold(new_window)) {
    return handler_failure("NewWindowRequested", new_window);
  }
  // Whatever frame asks to launch an outside application: the allow-list's hand-off is the only way out
  // of the window.
  const HRESULT launching = web_view_->add_LaunchingExternalUriScheme(
      make_handler<ICoreWebView2LaunchingExternalUriSchemeEventHandler, ICoreWebView2*,
                   ICoreWebView2LaunchingExternalUriSchemeEventArgs*>(
          [](ICoreWebView2*, ICoreWebView2LaunchingExternalUriSchemeEventArgs* args) noexcept {
            args->put_Cancel(TRUE);
            return S_OK;
          })
          .get(),
      launching_external_uri_scheme_.put());
  if (!launching_external_uri_scheme_.hold(launching)) {
    return handler_failure("LaunchingExternalUriScheme", launching);
  }
  return {};
}

// The NavigationStarting handler points to this gate and through it to the references it holds, so
// it must be gone before they are. A token is tested first because attach() may not have reached
// its handler.
NavigationGate::~NavigationGate() {
  if (navigation_starting_) {
    web_view_->remove_NavigationStarting(*navigation_starting_);
  }
  if (new_window_requested_) {
    web_view_->remove_NewWindowRequested(*new_window_requested_);
  }
  if (launching_external_uri_scheme_) {
    web_view_->remove_LaunchingExternalUriScheme(*launching_external_uri_scheme_);
  }
}

}  // namespace kavri::shell::win32
