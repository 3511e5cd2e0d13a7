// Pages see the desktop's light or dark: GTK 4.8 does not read the settings portal, so its choice (read
// at the start, followed as it changes) is handed to GTK's settings, which the engine tells pages. With no
// portal, or no preference stated there, GTK's own settings hold.
#pragma once

#include <gio/gio.h>

#include <optional>

#include "shell/gtk/gobject_ptr.h"

namespace kavri::shell::gtk {

class DarkMode {
 public:
  // Follows the portal on the session bus connection.
  explicit DarkMode(GDBusConnection* bus);
  ~DarkMode();
  DarkMode(const DarkMode&) = delete;
  DarkMode& operator=(const DarkMode&) = delete;

 private:
  void apply(GVariant* value);

  GObjectPtr<GDBusConnection> bus_;
  GObjectPtr<GCancellable> reading_;
  guint subscription_ = 0;
  // GTK's own setting, for a desktop that takes its preference back.
  std::optional<bool> own_;
};

}  // namespace kavri::shell::gtk
