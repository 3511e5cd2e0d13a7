// A window's web view: its settings, its bridge, its navigation gate, and what it tells the window around
// it of its pages (a page that came, one that cannot be shown, a page that asks to be printed).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <webkit/webkit.h>

#include "shell/app_state.h"
#include "shell/gtk/bridge.h"
#include "shell/gtk/engine.h"
#include "shell/gtk/fault.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/navigation_gate.h"
#include "shell/gtk/observer.h"
#include "shell/shell.h"

namespace kavri::shell::gtk {

class WebView {
 public:
  // The window around the view.
  class Host {
   public:
    virtual ~Host() = default;
    // status: the answer's, for an error answer with nothing in it; 0 otherwise.
    virtual void show_fault(Fault fault, std::string_view uri, unsigned status) = 0;
    virtual void page_committed() = 0;
    virtual void print() = 0;
  };

  // The view shows pages of origin, and its gate asks on_navigation; host outlives it.
  WebView(App::State& state, Engine& engine, WebKitNetworkSession* session,
          const WindowDescription& description, NavigationHandler on_navigation, std::string origin,
          Host& host);
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  WebKitWebView* get() const { return view_.get(); }
  NavigationGate& gate() { return *gate_; }

  // Loads the start page.
  void start(const std::string& url);

 private:
  void check_error_answer();

  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) noexcept;
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                        gpointer self) noexcept;
  static gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer self) noexcept;
  static void on_page_print(WebKitUserContentManager* content, JSCValue* message, gpointer self) noexcept;

  Host& host_;
  Engine& engine_;
  EngineObserver& observer_;
  std::string origin_;
  std::string start_url_;
  std::unique_ptr<Bridge> bridge_;
  GObjectPtr<WebKitWebView> view_;
  // Stops the look at an error answer's body when the view goes first.
  GObjectPtr<GCancellable> body_check_;
  std::vector<SignalConnection> signals_;
  std::unique_ptr<NavigationGate> gate_;
};

}  // namespace kavri::shell::gtk
