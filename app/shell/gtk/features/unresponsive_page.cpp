/*
 * Keeps a hidden alert box with Wait and Reload, and shows or hides it as WebKit's
 * is-web-process-responsive property changes. Showing it also saves the view's address, which
 * Reload needs once it has ended the web process. Both buttons and the property handler end in the
 * same show and hide steps, which report to the observer.
 */
#include "shell/gtk/features/unresponsive_page.h"

#include "shell/gtk/accessible.h"

namespace kavri::shell::gtk {

UnresponsivePage::UnresponsivePage(WebKitWebView* view, EngineObserver& observer)
    : view_(view), observer_(observer) {
  notice_ = GObjectPtr<GtkWidget>::sink(
      GTK_WIDGET(g_object_new(GTK_TYPE_BOX, "orientation", GTK_ORIENTATION_HORIZONTAL, "spacing", 12,
                              "accessible-role", GTK_ACCESSIBLE_ROLE_ALERT, nullptr)));
  name_for_assistive_technology(notice_.get(), "The page is not responding");
  gtk_widget_add_css_class(notice_.get(), "app-notification");
  gtk_widget_set_halign(notice_.get(), GTK_ALIGN_CENTER);
  gtk_widget_set_valign(notice_.get(), GTK_ALIGN_START);
  gtk_widget_set_margin_top(notice_.get(), 12);
  GtkWidget* text = gtk_label_new("The page is not responding.");
  gtk_box_append(GTK_BOX(notice_.get()), text);
  GtkWidget* wait = mnemonic_button("_Wait");
  GtkWidget* reload = mnemonic_button("_Reload");
  gtk_widget_add_css_class(reload, "suggested-action");
  gtk_box_append(GTK_BOX(notice_.get()), wait);
  gtk_box_append(GTK_BOX(notice_.get()), reload);
  gtk_widget_set_visible(notice_.get(), FALSE);
  // Wait changes only the notice, not the property, so the notice comes back only after the page
  // has answered and then fallen silent again.
  signals_.emplace_back(wait, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) noexcept {
                          static_cast<UnresponsivePage*>(self)->hide();
                        }),
                        this);
  signals_.emplace_back(reload, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) noexcept {
                          try {
                            static_cast<UnresponsivePage*>(self)->reload();
                          } catch (...) {
                            // The notice stays, and so does its Reload.
                          }
                        }),
                        this);
  signals_.emplace_back(view_, "notify::is-web-process-responsive", G_CALLBACK(on_responsive_changed), this);
  observer_.watch_widget(reload, "unresponsive-reload");
}

// The handlers carry a bare pointer to this object, so they go before the notice and the address
// they use.
UnresponsivePage::~UnresponsivePage() { signals_.clear(); }

void UnresponsivePage::changed() {
  if (webkit_web_view_get_is_web_process_responsive(view_) == FALSE) {
    show();
  } else {
    hide();
  }
}

void UnresponsivePage::show() {
  // The string belongs to the view, so it is copied; null becomes empty, and Reload then ends the
  // process without loading anything.
  const char* uri = webkit_web_view_get_uri(view_);
  uri_ = uri == nullptr ? "" : uri;
  gtk_widget_set_visible(notice_.get(), TRUE);
  observer_.notice("unresponsive", "shown");
}

void UnresponsivePage::hide() {
  // Reports "gone" once per showing: after Wait has hidden the notice, a page that recovers calls
  // this again and nothing is sent.
  if (gtk_widget_get_visible(notice_.get())) {
    gtk_widget_set_visible(notice_.get(), FALSE);
    observer_.notice("unresponsive", "gone");
  }
}

// The process cannot be asked to reload: it is ended, and the page loaded afresh in a new one.
void UnresponsivePage::reload() {
  // Hiding leaves uri_ untouched, so the saved address is still there for the load below.
  hide();
  webkit_web_view_terminate_web_process(view_);
  if (!uri_.empty()) {
    webkit_web_view_load_uri(view_, uri_.c_str());
  }
}

void UnresponsivePage::on_responsive_changed(WebKitWebView* /*view*/, GParamSpec* /*property*/,
                                             gpointer self) noexcept {
  try {
    static_cast<UnresponsivePage*>(self)->changed();
  } catch (...) {
    // The page stays as it is; the window's keys and its close still work.
  }
}

}  // namespace kavri::shell::gtk
