// The web process that a window's next site will load in, started while the window shows its first page.
// A navigation from the built-in page to another site waits for a new web process of the engine's; this
// one is started at once, beside the window's own, by a page that nothing shows: an empty document at
// that site's origin, made from no request. As soon as it has loaded, the page is closed, and the
// engine keeps its process for that site, where the window's navigation there finds it started and
// ready.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <webkit/webkit.h>

#include "shell/gtk/gobject_ptr.h"
namespace kavri::shell::gtk {

class WarmProcess {
 public:
  // The hidden page shares the web view's engine, profile and settings, so that the engine may give its
  // process to that view.
  WarmProcess(WebKitWebView* like, std::string origin);
  ~WarmProcess();
  WarmProcess(const WarmProcess&) = delete;
  WarmProcess& operator=(const WarmProcess&) = delete;

  // Runs then once the engine keeps the process, or at once if it does already or never will; never
  // after this object has gone.
  void when_ready(std::function<void()> then);

 private:
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) noexcept;
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, char* uri, GError* error,
                                 gpointer self) noexcept;
  static void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                            gpointer self) noexcept;
  // Closes the page from the main loop, outside its own signals, then gives the engine time to keep the
  // process.
  void close_soon();
  // The process is kept, or will never be: nothing waits for it any longer.
  void stop_waiting() noexcept;

  std::string origin_;
  GObjectPtr<WebKitWebView> view_;
  std::vector<SignalConnection> signals_;
  guint source_ = 0;
  bool done_ = false;
  std::vector<std::function<void()>> waiting_;
};

}  // namespace kavri::shell::gtk
