// Where the window decides a top-level navigation in this engine: a web view's policy decisions, its
// failed loads, its downloads' addresses, its context menu, the preconnection that would reach a host
// ahead of the decision. The phases themselves are NavigationPhases; this connects them to the view.
// In each page process the page guard decides too, with the same decision, and stops a refused
// document request before it is sent.
#pragma once

#include <webkit/webkit.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/navigation_phases.h"
#include "shell/gtk/observer.h"
#include "shell/gtk/recovery.h"
#include "shell/shell.h"

namespace kavri::shell::gtk {

class NavigationGate {
 public:
  // Settings that a view must have before the gate can decide for it.
  static void prepare(WebKitSettings* settings);

  // recovery hears of the loads that were allowed and did not come; it and observer, who hears of every
  // decision, outlive the gate.
  NavigationGate(WebKitWebView* view, NavigationHandler handler, Recovery& recovery,
                 EngineObserver& observer);
  ~NavigationGate();
  NavigationGate(const NavigationGate&) = delete;
  NavigationGate& operator=(const NavigationGate&) = delete;

  // A download's address is decided the way a click on it would be (and handed off when refused).
  Verdict decide_download(std::string_view uri);

 private:
  // Whether the gate gave the engine its answer (the policy signal's TRUE), or left the decision to the
  // engine's own handling.
  enum class Answer { kGiven, kLeftToEngine };

  Verdict decide(std::string_view uri);
  Answer decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void decide_action(WebKitNavigationPolicyDecision* decision);
  Answer decide_response(WebKitResponsePolicyDecision* decision);
  void decide_failed_load(std::string_view uri, const GError* error);
  void fail_load(std::string_view uri, Failure failure, const GError* error);

  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self) noexcept;
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, char* uri, GError* error,
                                 gpointer self) noexcept;
  static gboolean on_tls_errors(WebKitWebView* view, char* uri, GTlsCertificate* certificate,
                                GTlsCertificateFlags errors, gpointer self) noexcept;
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) noexcept;

  WebKitWebView* view_;
  NavigationHandler handler_;
  Recovery& recovery_;
  EngineObserver& observer_;
  NavigationPhases phases_;
  std::vector<SignalConnection> signals_;
};

}  // namespace kavri::shell::gtk
