// One top-level window filled by a web view: its settings, its navigation decisions and its guards
// against what the program does not allow (zoom, file drops, new windows).
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <webkit/webkit.h>

#include "base/result.h"
#include "shell/app_state.h"
#include "shell/gtk/bridge.h"
#include "shell/gtk/engine.h"
#include "shell/gtk/fault_view.h"
#include "shell/gtk/features/downloads.h"
#include "shell/gtk/features/find_bar.h"
#include "shell/gtk/features/site_prompt.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/warm_process.h"
#include "shell/shell.h"

namespace kavri::shell::gtk {

class WebWindow final : public Window {
 public:
  // Builds the window and its web view on the start page and shows it.
  static Result<std::unique_ptr<Window>> open(App::State& state, Engine& engine,
                                              WindowDescription description, StartPage start);
  ~WebWindow() override;
  // The window of a web view, while it exists.
  static WebWindow* of(WebKitWebView* view);

  WebKitWebView* view() const { return view_.get(); }
  // A download that this window's page started.
  void take_download(WebKitDownload* download) { downloads_->take(download); }

 private:
  WebWindow(App::State& state, Engine& engine, WebKitNetworkSession* session, WindowDescription description,
            std::string origin);

  bool decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  bool decide_navigation(WebKitNavigationPolicyDecision* decision);
  bool decide_response(WebKitResponsePolicyDecision* decision);
  bool decide_failed_load(const char* uri, GError* error);
  void fail_load(std::string_view uri, Fault fault);
  void show_fault(Fault fault, std::string_view uri, unsigned status);
  void check_error_answer();
  // Asks the navigation handler about a navigation known to be top-level; true lets it go on.
  static bool asks_for_new_window(WebKitNavigationAction* action);
  bool decide_top_level(const url::Url& target);
  void guard_input();

  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self) noexcept;
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) noexcept;
  static gboolean on_tls_errors(WebKitWebView* view, char* uri, GTlsCertificate* certificate,
                                GTlsCertificateFlags errors, gpointer self) noexcept;
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                        gpointer self) noexcept;
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, char* uri, GError* error,
                                 gpointer self) noexcept;
  static gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer self) noexcept;
  static void on_page_print(WebKitUserContentManager* content, JSCValue* message, gpointer self) noexcept;
  static void on_realize(GtkWidget* window, gpointer self) noexcept;
  static void on_destroy(GtkWidget* window, gpointer self) noexcept;

  App::State& state_;
  EngineObserver& observer_;
  std::string label_;
  std::string origin_;
  NavigationHandler on_navigation_;
  std::unique_ptr<Bridge> bridge_;
  // A top-level navigation that the handler already let through at its start, so that its response is
  // not decided a second time.
  std::string allowed_uri_;
  GObjectPtr<GtkWindow> window_;
  GObjectPtr<WebKitWebView> view_;
  GObjectPtr<GdkTexture> icon_;
  std::unique_ptr<FindBar> find_bar_;
  std::unique_ptr<FaultView> fault_view_;
  // What the fault view's button asks for again: the page that failed to load, or, after its process
  // ended, the page that was shown.
  std::string fault_uri_;
  bool fault_reloads_ = false;
  // Stops the look at an error answer's body when the window goes first.
  GObjectPtr<GCancellable> body_check_;
  std::unique_ptr<Downloads> downloads_;
  std::unique_ptr<SitePrompt> site_prompt_;
  std::vector<SignalConnection> signals_;
  std::unique_ptr<WarmProcess> warm_;
};

}  // namespace kavri::shell::gtk
