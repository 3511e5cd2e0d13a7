#include "shell/gtk/message.h"

#include <gtk/gtk.h>

#include "base/end_signal.h"

namespace kavri::shell::gtk {

void tell_and_wait(const std::string& heading, const std::string& text) {
  // A start may come this far before it opens the display; without one, standard error has said it all.
  if (!gtk_init_check()) {
    return;
  }
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK,
                                             "%s", heading.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Kavri");
  bool answered = false;
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog*, int, gpointer done) noexcept {
                     *static_cast<bool*>(done) = true;
                   }),
                   &answered);
  gtk_window_present(GTK_WINDOW(dialog));
  while (!answered && !end_signalled()) {
    g_main_context_iteration(nullptr, TRUE);
  }
  gtk_window_destroy(GTK_WINDOW(dialog));
}

}  // namespace kavri::shell::gtk
