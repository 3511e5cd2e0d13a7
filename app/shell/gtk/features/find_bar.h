// The find bar over the page: Ctrl+F opens it, Enter and F3 go to the next match, Shift+Enter and
// Shift+F3 to the previous one, Escape closes it and takes the highlight away.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <vector>

#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/observer.h"

namespace kavri::shell::gtk {

class FindBar {
 public:
  FindBar(WebKitWebView* view, EngineObserver& observer);
  ~FindBar();
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  GtkWidget* widget() const { return bar_.get(); }
  // Opens the bar, or selects its text when it is open, with the keyboard focus in it.
  void open();
  // Next or previous match; opens the bar when nothing was searched for yet.
  void step(bool forward);

 private:
  void search();
  void closed();

  template <bool kForward>
  static void on_step(FindBar* bar) noexcept;
  static void on_changed(GtkSearchEntry* entry, gpointer self) noexcept;
  static void on_mode(GObject* bar, GParamSpec* spec, gpointer self) noexcept;
  static void on_found(WebKitFindController* controller, guint matches, gpointer self) noexcept;
  static void on_not_found(WebKitFindController* controller, gpointer self) noexcept;

  WebKitWebView* view_;  // owns this bar's window, and so outlives it
  WebKitFindController* controller_;
  GObjectPtr<GtkWidget> bar_;
  GtkWidget* entry_;
  GtkWidget* count_;
  bool searching_ = false;  // the engine highlights the entry's text
  EngineObserver& observer_;
  std::vector<SignalConnection> signals_;
};

}  // namespace kavri::shell::gtk
