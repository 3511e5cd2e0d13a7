#include "shell/gtk/features/sign_in.h"

namespace kavri::shell::gtk {

SignIn::SignIn(GtkWindow* window, WebKitWebView* view) {
  signals_.emplace_back(view, "authenticate", G_CALLBACK(on_authenticate), this);
  // Ahead of the view, which hands every key to the form.
  GtkEventController* keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  gtk_widget_add_controller(GTK_WIDGET(window), keys);
  signals_.emplace_back(keys, "key-pressed", G_CALLBACK(on_key), this);
}

SignIn::~SignIn() {
  signals_.clear();
  request_signals_.clear();
}

void SignIn::answered() {
  request_signals_.clear();
  request_ = {};
}

// The engine shows its form after this, as its default handler; the request is watched until it is
// answered either way.
gboolean SignIn::on_authenticate(WebKitWebView* /*view*/, WebKitAuthenticationRequest* request,
                                 gpointer self) noexcept {
  auto* sign_in = static_cast<SignIn*>(self);
  try {
    sign_in->answered();
    sign_in->request_ = GObjectPtr<WebKitAuthenticationRequest>::retain(request);
    const auto done =
        +[](WebKitAuthenticationRequest*, gpointer self) noexcept { static_cast<SignIn*>(self)->answered(); };
    sign_in->request_signals_.emplace_back(request, "cancelled", G_CALLBACK(done), self);
    sign_in->request_signals_.emplace_back(
        request, "authenticated",
        G_CALLBACK(+[](WebKitAuthenticationRequest*, WebKitCredential*, gpointer self) noexcept {
          static_cast<SignIn*>(self)->answered();
        }),
        self);
  } catch (...) {
    sign_in->answered();  // the form still has its Cancel button
  }
  return FALSE;
}

gboolean SignIn::on_key(GtkEventControllerKey* /*keys*/, guint keyval, guint /*keycode*/,
                        GdkModifierType state, gpointer self) noexcept {
  auto* sign_in = static_cast<SignIn*>(self);
  if (keyval != GDK_KEY_Escape || (state & GDK_MODIFIER_MASK & ~GDK_LOCK_MASK) != 0 || !sign_in->request_) {
    return FALSE;
  }
  // Cancelling answers the request, which ends the form and this watch with it.
  const GObjectPtr<WebKitAuthenticationRequest> request = sign_in->request_;
  webkit_authentication_request_cancel(request.get());
  return TRUE;
}

}  // namespace kavri::shell::gtk
