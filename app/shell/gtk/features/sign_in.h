// The engine's own sign-in form for a site that asks for a password (HTTP authentication), drawn over the
// page. Its Cancel button cancels, and Escape, which the form leaves alone, does the same here.
#pragma once

#include <gtk/gtk.h>

#include <vector>

#include <webkit/webkit.h>

#include "shell/gtk/gobject_ptr.h"

namespace kavri::shell::gtk {

class SignIn {
 public:
  // For the form of view, in window; both outlive this object.
  SignIn(GtkWindow* window, WebKitWebView* view);
  ~SignIn();
  SignIn(const SignIn&) = delete;
  SignIn& operator=(const SignIn&) = delete;

 private:
  void answered();

  static gboolean on_authenticate(WebKitWebView* view, WebKitAuthenticationRequest* request,
                                  gpointer self) noexcept;
  static gboolean on_key(GtkEventControllerKey* keys, guint keyval, guint keycode, GdkModifierType state,
                         gpointer self) noexcept;

  // The request whose form is shown, until it is answered.
  GObjectPtr<WebKitAuthenticationRequest> request_;
  std::vector<SignalConnection> request_signals_;
  std::vector<SignalConnection> signals_;
};

}  // namespace kavri::shell::gtk
