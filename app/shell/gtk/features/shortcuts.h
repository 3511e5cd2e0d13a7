// The keys and mouse buttons of everyday browsing that the engine leaves to its application: find,
// print, reload (with and without the cache), back and forward.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace kavri::shell::gtk {

class FaultView;
class FindBar;

// Binds them on window, for view; find_bar and fault_view must live as long as window.
void add_shortcuts(GtkWindow* window, WebKitWebView* view, FindBar& find_bar, FaultView& fault_view);

}  // namespace kavri::shell::gtk
