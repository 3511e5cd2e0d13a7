// Pages' requests for notifications, location, camera and microphone: the user is asked once per site in
// a dialog that names it, and the answer is kept in the profile. Notifications that a site may show go
// to the desktop's notification service.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include <webkit/webkit.h>

#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/observer.h"

namespace kavri::shell::gtk {

class PermissionPrompt {
 public:
  // store_path is the profile's file of decisions.
  PermissionPrompt(GtkApplication* application, GtkWindow* window, WebKitWebView* view,
                   std::string store_path, EngineObserver& observer);
  ~PermissionPrompt();
  PermissionPrompt(const PermissionPrompt&) = delete;
  PermissionPrompt& operator=(const PermissionPrompt&) = delete;

 private:
  struct Question;
  bool ask(WebKitPermissionRequest* request);
  void answer(Question* question, bool allowed, bool keep);

  static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                        gpointer self) noexcept;
  static gboolean on_show_notification(WebKitWebView* view, WebKitNotification* notification,
                                       gpointer self) noexcept;

  GtkApplication* application_;  // outlives every window
  GtkWindow* window_;            // owns the view, and this prompt with it
  WebKitWebView* view_;
  std::string store_path_;
  EngineObserver& observer_;
  std::vector<std::unique_ptr<Question>> open_;
  std::vector<SignalConnection> signals_;
};

// Tells each new page process which sites may show notifications, so that a page sees its permission as
// the user left it.
void share_notification_permissions(WebKitWebContext* context, const std::string& store_path);

}  // namespace kavri::shell::gtk
