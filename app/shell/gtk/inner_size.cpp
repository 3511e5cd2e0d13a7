#include "shell/gtk/inner_size.h"

#include <algorithm>

namespace kavri::shell::gtk {
namespace {

struct InnerSize {
  GtkWidget* content;  // the window's descendant, alive as long as the window
  int width;
  int height;
};

int minimum(GtkWidget* widget, GtkOrientation orientation) {
  int size = 0;
  gtk_widget_measure(widget, orientation, -1, &size, nullptr, nullptr, nullptr);
  return size;
}

// Once realized, the window knows whether it draws its title bar, and the bar has its size; the window's
// first size is computed later, when it is mapped. What the window measures beyond its content is the
// title bar (and any border of its own); the default size gets it on top.
void on_realize(GtkWidget* window, gpointer data) noexcept {
  const auto& inner = *static_cast<const InnerSize*>(data);
  const int extra_width =
      minimum(window, GTK_ORIENTATION_HORIZONTAL) - minimum(inner.content, GTK_ORIENTATION_HORIZONTAL);
  const int extra_height =
      minimum(window, GTK_ORIENTATION_VERTICAL) - minimum(inner.content, GTK_ORIENTATION_VERTICAL);
  gtk_window_set_default_size(GTK_WINDOW(window), inner.width + std::max(extra_width, 0),
                              inner.height + std::max(extra_height, 0));
}

}  // namespace

void set_inner_size(GtkWindow* window, GtkWidget* content, int width, int height) {
  gtk_window_set_default_size(window, width, height);
  g_signal_connect_data(
      window, "realize", G_CALLBACK(on_realize),
      new InnerSize{.content = content, .width = width, .height = height},
      +[](gpointer data, GClosure*) { delete static_cast<InnerSize*>(data); }, G_CONNECT_AFTER);
}

}  // namespace kavri::shell::gtk
