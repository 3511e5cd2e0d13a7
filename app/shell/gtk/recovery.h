// What the window does when it cannot show a page: the page's process ended, a top-level load that the
// gate let through did not come (the network, a certificate the system does not trust), or the service
// answered an error with nothing in it. The fault view stands in for the page, saying in the shell's
// words what the engine reported, and its button shows the page again; a page that comes after all
// takes the view away. Nothing reloads by itself.
#pragma once

#include <webkit/webkit.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/gtk/fault.h"
#include "shell/gtk/fault_view.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/observer.h"

namespace kavri::shell::gtk {

// The fault that a failed top-level load stands for.
Fault fault_of(const GError* error);

class Recovery {
 public:
  // Watches view, whose place the fault view takes; observer outlives it.
  Recovery(WebKitWebView* view, EngineObserver& observer);
  ~Recovery();
  Recovery(const Recovery&) = delete;
  Recovery& operator=(const Recovery&) = delete;

  // For the window to place where the page would be, and for its keys.
  FaultView& view() { return *view_; }

  // A top-level load that the gate let through did not come; error: the engine's.
  void load_failed(std::string_view uri, const GError* error);
  // The same for a certificate that the system does not trust: no way on to the page.
  void certificate_failed(std::string_view uri);

 private:
  // status: the answer's, for an error answer with nothing in it; 0 otherwise.
  void show(Fault fault, std::string_view uri, unsigned status);
  void check_error_answer();

  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) noexcept;
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                        gpointer self) noexcept;

  WebKitWebView* web_view_;
  std::unique_ptr<FaultView> view_;
  // What the button asks for again: the page that failed to load, or, after its process ended, the page
  // that was shown.
  std::string fault_uri_;
  bool fault_reloads_ = false;
  // Stops the look at an error answer's body when the view goes first.
  GObjectPtr<GCancellable> body_check_;
  std::vector<SignalConnection> signals_;
};

}  // namespace kavri::shell::gtk
