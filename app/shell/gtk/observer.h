// The GTK engine's observer: the shell's events, and the widgets that a user may click, so that the test
// build learns where each is drawn. It observes only: what the test build has the engine do otherwise
// is its TestSettings.
#pragma once

#include <gtk/gtk.h>

#include <string_view>

#include "shell/observer.h"

namespace kavri::shell {

class EngineObserver : public Observer {
 public:
  // A widget that a user may click, under a name of its own.
  virtual void watch_widget(GtkWidget* /*widget*/, std::string_view /*name*/) {}
};

}  // namespace kavri::shell
