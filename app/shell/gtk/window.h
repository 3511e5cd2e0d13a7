// One top-level window around a web view: its frame (title, size, icon), what it lays over the page (the
// find bar, the fault view, the download notices), its keys, and its guards against what the program
// does not allow (zoom, file drops, the inspector's keys). The view itself is WebView.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <webkit/webkit.h>

#include "base/result.h"
#include "shell/app_state.h"
#include "shell/gtk/engine.h"
#include "shell/gtk/features/date_field.h"
#include "shell/gtk/features/downloads.h"
#include "shell/gtk/features/find_bar.h"
#include "shell/gtk/features/leave_question.h"
#include "shell/gtk/features/sign_in.h"
#include "shell/gtk/features/site_prompt.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/web_view.h"
#include "shell/shell.h"

namespace kavri::shell::gtk {

class Window final : public shell::Window {
 public:
  // Builds the window and its web view on the start page and shows it.
  static Result<std::unique_ptr<shell::Window>> open(App::State& state, Engine& engine,
                                                     WindowDescription description, StartPage start);
  ~Window() override;
  // The window of a web view, while it exists.
  static Window* of(WebKitWebView* view);

  WebKitWebView* view() const { return web_->get(); }
  // A download that this window's page started.
  void take_download(WebKitDownload* download) { downloads_->take(download); }

 private:
  Window(App::State& state, Engine& engine, WebKitNetworkSession* session, WindowDescription description,
         std::string origin);

  void guard_input();

  static void on_realize(GtkWidget* window, gpointer self) noexcept;
  static void on_destroy(GtkWidget* window, gpointer self) noexcept;

  App::State& state_;
  EngineObserver& observer_;
  std::string label_;
  std::unique_ptr<WebView> web_;
  GtkWindow* window_ = nullptr;  // GTK's, until it is destroyed
  GObjectPtr<GdkTexture> icon_;
  std::unique_ptr<FindBar> find_bar_;
  std::unique_ptr<Downloads> downloads_;
  std::unique_ptr<SitePrompt> site_prompt_;
  std::unique_ptr<DateField> date_field_;
  std::unique_ptr<LeaveQuestion> leave_question_;
  std::unique_ptr<SignIn> sign_in_;
};

}  // namespace kavri::shell::gtk
