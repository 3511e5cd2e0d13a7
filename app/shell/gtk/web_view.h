// A window's web view: its settings, its bridge, its navigation gate and its recovery from what went
// wrong.
#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/app_state.h"
#include "shell/gtk/bridge.h"
#include "shell/gtk/engine.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/navigation_gate.h"
#include "shell/gtk/observer.h"
#include "shell/gtk/recovery.h"
#include "shell/shell.h"

namespace kavri::shell::gtk {

class WebView {
 public:
  // The view shows pages of origin, and its gate asks on_navigation; print shows the print dialog for
  // the page, whether the engine or the page's bridge asks for it.
  WebView(App::State& state, Engine& engine, WebKitNetworkSession* session,
          const WindowDescription& description, NavigationHandler on_navigation, std::string origin,
          std::function<void()> print);
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  WebKitWebView* get() const { return view_.get(); }
  NavigationGate& gate() { return *gate_; }
  Recovery& recovery() { return *recovery_; }

  // Loads the start page.
  void start(const std::string& url);

 private:
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) noexcept;
  static gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer self) noexcept;

  std::function<void()> print_;
  Engine& engine_;
  EngineObserver& observer_;
  std::string origin_;
  std::string start_url_;
  std::unique_ptr<Bridge> bridge_;
  GObjectPtr<WebKitWebView> view_;
  std::vector<SignalConnection> signals_;
  // Before the gate, which tells it of failed loads.
  std::unique_ptr<Recovery> recovery_;
  std::unique_ptr<NavigationGate> gate_;
};

}  // namespace kavri::shell::gtk
