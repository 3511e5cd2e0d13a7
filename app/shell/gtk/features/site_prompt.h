// Pages' requests for notifications, location, camera and microphone: the user is asked once per site in
// a dialog that names it, and the answer is kept in the profile. Notifications that a site may show go
// to the desktop's notification service.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/observer.h"

namespace kavri::shell::gtk {

class SitePrompt {
 public:
  // decisions_path is the profile's file of decisions.
  SitePrompt(GtkApplication* application, GtkWindow* window, WebKitWebView* view, std::string decisions_path,
             EngineObserver& observer);
  ~SitePrompt();
  SitePrompt(const SitePrompt&) = delete;
  SitePrompt& operator=(const SitePrompt&) = delete;

 private:
  struct Question;
  // Who answers a request: the prompt, from a decision kept before or by asking the user, or the
  // engine, which refuses it (the requests the program never grants).
  enum class Answerer { kPrompt, kEngine };
  Answerer take(WebKitPermissionRequest* request);
  void answer(Question* question, bool allowed, bool keep);
  void answer_or_refuse(Question* question, bool allowed, bool keep) noexcept;

  static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                        gpointer self) noexcept;
  static gboolean on_show_notification(WebKitWebView* view, WebKitNotification* notification,
                                       gpointer self) noexcept;

  GtkApplication* application_;  // outlives every window
  GtkWindow* window_;            // owns the view, and this prompt with it
  WebKitWebView* view_;
  std::string decisions_path_;
  EngineObserver& observer_;
  std::vector<std::unique_ptr<Question>> open_;
  std::vector<SignalConnection> signals_;
};

// Tells each new page process which sites may show notifications, so that a page sees its permission as
// the user left it.
void share_notification_decisions(WebKitWebContext* context, const std::string& decisions_path);

}  // namespace kavri::shell::gtk
