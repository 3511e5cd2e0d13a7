/*
 * Copies the desktop's colour scheme from the settings portal into GTK's dark theme property. The
 * constructor subscribes to changes and asks for the present value without waiting; both answers
 * end in apply(), which unwraps the value and falls back to GTK's own setting when there is no
 * preference. The destructor stops both, since their callbacks hold a plain pointer to the object.
 */
#include "shell/gtk/features/dark_mode.h"

#include <gtk/gtk.h>

#include "shell/gtk/color_scheme.h"

namespace kavri::shell::gtk {
namespace {

constexpr char kPortal[] = "org.freedesktop.portal.Desktop";
constexpr char kPath[] = "/org/freedesktop/portal/desktop";
constexpr char kSettings[] = "org.freedesktop.portal.Settings";
constexpr char kNamespace[] = "org.freedesktop.appearance";
constexpr char kKey[] = "color-scheme";

// GTK has default settings only once it has a display, so GTK must be initialised before this
// runs.
bool gtk_prefers_dark() {
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  return dark != FALSE;
}

}  // namespace

DarkMode::DarkMode(GDBusConnection* bus)
    : bus_(GObjectPtr<GDBusConnection>::retain(bus)),
      reading_(GObjectPtr<GCancellable>::adopt(g_cancellable_new())) {
  // Subscribed before the first read, so that no change falls between the two.
  subscription_ = g_dbus_connection_signal_subscribe(
      bus, kPortal, kSettings, "SettingChanged", kPath, kNamespace, G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
          gpointer self) noexcept {
        const char* space = nullptr;
        const char* key = nullptr;
        GVariant* value = nullptr;
        // The two strings are borrowed from parameters and must not be freed; the value is a new
        // reference, released below whether or not the key matched.
        g_variant_get(parameters, "(&s&sv)", &space, &key, &value);
        if (g_strcmp0(space, kNamespace) == 0 && g_strcmp0(key, kKey) == 0) {
          static_cast<DarkMode*>(self)->apply(value);
        }
        g_variant_unref(value);
      },
      this, nullptr);
  // Read, which every version of the portal has, wraps the value once more than the signal does.
  g_dbus_connection_call(
      bus, kPortal, kPath, kSettings, "Read", g_variant_new("(ss)", kNamespace, kKey), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, -1, reading_.get(),
      +[](GObject* source, GAsyncResult* result, gpointer self) noexcept {
        // After a cancel this still runs, perhaps with the object already gone, so self must not
        // be touched before the null check.
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        if (reply == nullptr) {
          return;  // no portal, or cancelled as the engine goes: GTK's settings hold
        }
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        static_cast<DarkMode*>(self)->apply(value);
        g_variant_unref(value);
        g_variant_unref(reply);
      },
      this);
}

DarkMode::~DarkMode() {
  g_cancellable_cancel(reading_.get());
  g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
}

void DarkMode::apply(GVariant* value) {
  GVariant* inner = g_variant_ref(value);
  // Takes off however many wrappers there are: none for the signal's value, one for Read's. Each
  // unwrapping gives a new reference, so the outer one is released at every step.
  while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
    GVariant* unwrapped = g_variant_get_variant(inner);
    g_variant_unref(inner);
    inner = unwrapped;
  }
  const std::optional<bool> dark = g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)
                                       ? desktop_prefers_dark(g_variant_get_uint32(inner))
                                       : std::nullopt;
  g_variant_unref(inner);
  // Kept at the first value, before this object has written the property; later it would read back
  // its own choice. With GTK light and the desktop dark, own_ is false and dark is set; when the
  // desktop drops its preference, own_ brings light back.
  if (!own_) {
    own_ = gtk_prefers_dark();
  }
  const bool wanted = dark.value_or(*own_);
  // Written only when it differs, so that a repeated value does not set off the property's change
  // signal.
  if (wanted != gtk_prefers_dark()) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", wanted ? TRUE : FALSE,
                 nullptr);
  }
}

}  // namespace kavri::shell::gtk
