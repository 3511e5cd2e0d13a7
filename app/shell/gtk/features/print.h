// Printing the page: the print dialog for the window, whether the user or the page asks for it.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace kavri::shell::gtk {

// Shows the print dialog for the page in view, over window, and prints what the user chooses there.
// The dialog is the shell's own: the engine's runs a loop of its own and leaves a critical behind
// when it is cancelled.
void print_page(WebKitWebView* view, GtkWindow* window);

// The name of the script message by which the page's window.print() reaches the shell.
inline constexpr char kPrintMessage[] = "kavriPrint";

// The engine holds a page's window.print() back until none of the page's requests is open, which with
// a long-polling page is never; this script, in the page's own world, asks the shell at once instead.
void route_page_print(WebKitUserContentManager* content);

}  // namespace kavri::shell::gtk
