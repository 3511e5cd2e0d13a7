#include "shell/gtk/features/date_field.h"

#include "shell/gtk/gobject_ptr.h"

namespace kavri::shell::gtk {
namespace {

// Where a web view keeps its DateField.
constexpr char kDateFieldKey[] = "kavri-date-field";

// Puts window in a group of its own, away from any grab its old group still holds.
void regroup(GtkWindow* window) {
  const auto group = GObjectPtr<GtkWindowGroup>::adopt(gtk_window_group_new());
  gtk_window_group_add_window(group.get(), window);
}

// The engine gives no word of its calendar: it is the popover with a calendar in it that it lays over
// the view.
bool is_calendar(GtkWidget* widget) {
  return GTK_IS_POPOVER(widget) && WEBKIT_IS_WEB_VIEW(gtk_widget_get_parent(widget)) &&
         GTK_IS_CALENDAR(gtk_popover_get_child(GTK_POPOVER(widget)));
}

}  // namespace

DateField::DateField(GtkWindow* window, WebKitWebView* view) : window_(window), view_(view) {
  // A grab left behind stops only the window it was taken in.
  regroup(window_);
  g_object_set_data(G_OBJECT(view_), kDateFieldKey, this);
  // Every popover is mapped through one signal, whichever widget shows it; the hook stays for the run.
  static const gulong hook = g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0,
                                                        on_widget_mapped, nullptr, nullptr);
  static_cast<void>(hook);
}

DateField::~DateField() { g_object_set_data(G_OBJECT(view_), kDateFieldKey, nullptr); }

void DateField::calendar_shown(GtkWidget* popover) {
  GtkEventController* keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  g_signal_connect(keys, "key-pressed", G_CALLBACK(on_key), view_);
  g_signal_connect(keys, "key-released", G_CALLBACK(on_key_released), view_);
  gtk_widget_add_controller(popover, keys);
  g_signal_connect_object(popover, "unmap", G_CALLBACK(on_calendar_unmapped), window_, G_CONNECT_DEFAULT);
}

gboolean DateField::on_widget_mapped(GSignalInvocationHint* /*hint*/, guint count, const GValue* values,
                                     gpointer /*data*/) noexcept {
  if (count == 0 || !G_VALUE_HOLDS_OBJECT(&values[0])) {
    return TRUE;
  }
  auto* widget = static_cast<GtkWidget*>(g_value_get_object(&values[0]));
  if (!is_calendar(widget)) {
    return TRUE;
  }
  auto* field =
      static_cast<DateField*>(g_object_get_data(G_OBJECT(gtk_widget_get_parent(widget)), kDateFieldKey));
  if (field != nullptr) {
    field->calendar_shown(widget);
  }
  return TRUE;
}

// Escape stays the calendar's, which closes it; every other key is the field's, its release too, so that
// the engine never takes a key as held down.
gboolean DateField::on_key(GtkEventControllerKey* keys, guint keyval, guint /*keycode*/,
                           GdkModifierType /*state*/, gpointer view) noexcept {
  if (keyval == GDK_KEY_Escape) {
    return FALSE;
  }
  gtk_event_controller_key_forward(keys, GTK_WIDGET(view));
  return TRUE;
}

void DateField::on_key_released(GtkEventControllerKey* keys, guint keyval, guint /*keycode*/,
                                GdkModifierType /*state*/, gpointer view) noexcept {
  if (keyval != GDK_KEY_Escape) {
    gtk_event_controller_key_forward(keys, GTK_WIDGET(view));
  }
}

// Closed or dropped, the calendar may have left its grab: the window moves on once the engine is done
// with it.
void DateField::on_calendar_unmapped(GtkWidget* /*popover*/, gpointer window) noexcept {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer shown) noexcept -> gboolean {
        regroup(GTK_WINDOW(shown));
        return G_SOURCE_REMOVE;
      },
      g_object_ref(window), g_object_unref);
}

}  // namespace kavri::shell::gtk
