// The engine's calendar under a page's date field. It opens as soon as the field is clicked and would take
// the keyboard; here the keys go on to the field while it is open, so a date can always be typed. A calendar
// that the engine drops while it is open (the page removed its field) leaves its input grab behind in the
// window's group, which then takes no click or key at all; the window leaves that group for a fresh one.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace kavri::shell::gtk {

class DateField {
 public:
  // Watches the calendars of view, in window; both outlive this object.
  DateField(GtkWindow* window, WebKitWebView* view);
  ~DateField();
  DateField(const DateField&) = delete;
  DateField& operator=(const DateField&) = delete;

 private:
  void calendar_shown(GtkWidget* popover);

  static gboolean on_widget_mapped(GSignalInvocationHint* hint, guint count, const GValue* values,
                                   gpointer data) noexcept;
  static gboolean on_key(GtkEventControllerKey* keys, guint keyval, guint keycode, GdkModifierType state,
                         gpointer view) noexcept;
  static void on_key_released(GtkEventControllerKey* keys, guint keyval, guint keycode, GdkModifierType state,
                              gpointer view) noexcept;
  static void on_calendar_unmapped(GtkWidget* popover, gpointer window) noexcept;

  GtkWindow* window_;
  WebKitWebView* view_;
};

}  // namespace kavri::shell::gtk
