// One top-level window filled by a web view: its settings, its navigation gate and its guards against
// what the program does not allow (zoom, file drops, the inspector's keys).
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
#include "shell/gtk/downloads.h"
#include "shell/gtk/engine.h"
#include "shell/gtk/fault_view.h"
#include "shell/gtk/find_bar.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/navigation_gate.h"
#include "shell/gtk/permission_prompt.h"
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

  // status: the answer's, for an error answer with nothing in it; 0 otherwise.
  void show_fault(Fault fault, std::string_view uri, unsigned status);
  void check_error_answer();
  void guard_input();

  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) noexcept;
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                        gpointer self) noexcept;
  static gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer self) noexcept;
  static void on_page_print(WebKitUserContentManager* content, JSCValue* message, gpointer self) noexcept;
  static void on_realize(GtkWidget* window, gpointer self) noexcept;
  static void on_destroy(GtkWidget* window, gpointer self) noexcept;

  App::State& state_;
  std::string label_;
  std::string origin_;
  std::unique_ptr<Bridge> bridge_;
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
  std::unique_ptr<PermissionPrompt> permissions_;
  std::vector<SignalConnection> signals_;
  std::unique_ptr<NavigationGate> gate_;
};

}  // namespace kavri::shell::gtk
