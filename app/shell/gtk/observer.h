// The GTK engine's observer: the shell's events, and what the engine hands it as it makes its objects,
// so that the test build can trust its service's certificate, give pages the engine's stand-in camera
// and microphone, and learn where a widget is drawn.
#pragma once

#include <gtk/gtk.h>

#include <string_view>

#include <webkit/webkit.h>

#include "shell/observer.h"

namespace kavri::shell {

class EngineObserver : public Observer {
 public:
  virtual void network_session_created(WebKitNetworkSession* /*session*/) {}
  // Every web view's settings, before the view is made with them.
  virtual void settings_created(WebKitSettings* /*settings*/) {}
  // A widget that a user may click, under a name of its own.
  virtual void watch_widget(GtkWidget* /*widget*/, std::string_view /*name*/) {}
};

}  // namespace kavri::shell
