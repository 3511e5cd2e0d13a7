// A page that stops answering (a script in an endless loop) is said to be so: once the engine finds its
// process unresponsive, a notice over the page offers Wait, which leaves it be, and Reload, which ends
// the page's process and loads the page that was shown again, through the gate like any navigation. A
// page that answers again takes the notice away. The window itself never waits on the page.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>
#include <vector>

#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/observer.h"

namespace kavri::shell::gtk {

class UnresponsivePage {
 public:
  // Watches view; observer outlives this object.
  UnresponsivePage(WebKitWebView* view, EngineObserver& observer);
  ~UnresponsivePage();
  UnresponsivePage(const UnresponsivePage&) = delete;
  UnresponsivePage& operator=(const UnresponsivePage&) = delete;

  // The notice, to be laid over the page.
  GtkWidget* notice() const { return notice_.get(); }

 private:
  void changed();
  void show();
  void hide();
  void reload();

  static void on_responsive_changed(WebKitWebView* view, GParamSpec* property, gpointer self) noexcept;

  WebKitWebView* view_;
  EngineObserver& observer_;
  GObjectPtr<GtkWidget> notice_;
  // The page that stopped answering, for Reload.
  std::string uri_;
  std::vector<SignalConnection> signals_;
};

}  // namespace kavri::shell::gtk
