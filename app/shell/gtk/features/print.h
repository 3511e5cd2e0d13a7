// Printing the page: the print dialog for the window, whether the user or the page asks for it.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace kavri::shell::gtk {

// Shows the print dialog for the page in view, over window, and prints what the user chooses there.
// The dialog is the shell's own: the engine's runs a loop of its own and leaves a critical behind
// when it is cancelled.
void print_page(WebKitWebView* view, GtkWindow* window);

}  // namespace kavri::shell::gtk
