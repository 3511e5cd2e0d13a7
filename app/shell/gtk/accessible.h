// What assistive technology announces for the window's own widgets. GTK names a widget without text
// of its own (an icon button, an entry) by its type, and a button by its mnemonic text underscore and
// all; a screen reader reads those out.
#pragma once

#include <gtk/gtk.h>

namespace kavri::shell::gtk {

inline void name_for_assistive_technology(GtkWidget* widget, const char* name) {
  gtk_accessible_update_property(GTK_ACCESSIBLE(widget), GTK_ACCESSIBLE_PROPERTY_LABEL, name, -1);
}

// A button with a mnemonic, named by the text it shows.
inline GtkWidget* mnemonic_button(const char* text) {
  GtkWidget* button = gtk_button_new_with_mnemonic(text);
  gtk_accessible_reset_property(GTK_ACCESSIBLE(button), GTK_ACCESSIBLE_PROPERTY_LABEL);
  return button;
}

}  // namespace kavri::shell::gtk
