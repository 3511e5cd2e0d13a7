// The window's own view in place of a page it cannot show, the widget alone: what happened in plain
// words and one button that shows the page again. Enter presses the button; the window's F5 does the
// same while the view is up. What it stands for and when is Recovery's.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "shell/gtk/fault.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/observer.h"

namespace kavri::shell::gtk {

class FaultView {
 public:
  // page: the widget the view stands in for; retry: what the button does, after the view has gone.
  FaultView(GtkWidget* page, std::function<void()> retry, EngineObserver& observer);
  FaultView(const FaultView&) = delete;
  FaultView& operator=(const FaultView&) = delete;

  // The stack of the page and the view, for the window to place where the page would be.
  GtkWidget* widget() const { return GTK_WIDGET(stack_.get()); }
  void show(Fault fault, const FaultText& text);
  // Back to the page.
  void hide();
  bool shown() const;
  // What the button does: the view goes and the page is asked for again.
  void retry();

 private:
  GObjectPtr<GtkStack> stack_;
  GtkWidget* page_;
  GtkWidget* view_ = nullptr;
  GtkWidget* heading_ = nullptr;
  GtkWidget* detail_ = nullptr;
  GtkWidget* button_ = nullptr;
  std::function<void()> retry_;
  EngineObserver& observer_;
};

}  // namespace kavri::shell::gtk
