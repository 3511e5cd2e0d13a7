// The window's initial size, given for its content: GTK sizes a window with its own title bar (client-side
// decorations, as on GNOME and most Wayland compositors) title bar included, which would come out of
// the page's area.
#pragma once

#include <gtk/gtk.h>

namespace kavri::shell::gtk {

// Opens window with content at width x height logical pixels, whoever draws the title bar.
void set_inner_size(GtkWindow* window, GtkWidget* content, int width, int height);

}  // namespace kavri::shell::gtk
