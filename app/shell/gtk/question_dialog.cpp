/*
 * Builds a small modal window from the asker's labels and two buttons, and reports what the user
 * did through one callback. A click on either button, or a close request, arrives as a signal that
 * ends in answer(). The dialog never takes itself down on an answer: it stays up until its object
 * is destroyed.
 */
#include "shell/gtk/question_dialog.h"

#include "shell/gtk/accessible.h"

namespace kavri::shell::gtk {

QuestionDialog::QuestionDialog(GtkWindow* parent, const Form& form, std::initializer_list<GtkWidget*> text,
                               Answered answered, gpointer data)
    : answered_(answered), data_(data) {
  // Nothing throws once the window exists, which would leave it behind unasked.
  signals_.reserve(3);
  // GTK fixes a widget's accessible role early, so it is given at construction and not set
  // afterwards.
  GtkWidget* dialog = GTK_WIDGET(g_object_new(GTK_TYPE_WINDOW, "accessible-role", form.role, nullptr));
  // A reference of its own keeps the pointer valid for the destructor even if GTK has already
  // destroyed the window with its parent.
  dialog_ = GObjectPtr<GtkWindow>::retain(GTK_WINDOW(dialog));
  gtk_window_set_title(GTK_WINDOW(dialog), "Kavri");
  gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  if (form.destroy_with_parent) {
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  }
  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_margin_top(content, 24);
  gtk_widget_set_margin_bottom(content, 18);
  gtk_widget_set_margin_start(content, 24);
  gtk_widget_set_margin_end(content, 24);
  for (GtkWidget* label : text) {
    gtk_box_append(GTK_BOX(content), label);
  }
  // The -1 ends the variadic list of properties.
  gtk_accessible_update_property(GTK_ACCESSIBLE(dialog), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                 form.description, -1);
  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_widget_set_halign(buttons, GTK_ALIGN_END);
  // Set further apart from the text than its lines are from each other.
  gtk_widget_set_margin_top(buttons, 6);
  safe_ = mnemonic_button(form.safe);
  other_ = mnemonic_button(form.other);
  gtk_widget_add_css_class(other_, form.other_class);
  gtk_box_append(GTK_BOX(buttons), safe_);
  gtk_box_append(GTK_BOX(buttons), other_);
  gtk_box_append(GTK_BOX(content), buttons);
  gtk_window_set_child(GTK_WINDOW(dialog), content);
  gtk_window_set_default_widget(GTK_WINDOW(dialog), safe_);
  // Focus is taken through the window, so the button must already be inside it.
  gtk_widget_grab_focus(safe_);

  signals_.emplace_back(safe_, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) noexcept {
                          static_cast<QuestionDialog*>(self)->answer(Answer::kSafe);
                        }),
                        this);
  signals_.emplace_back(other_, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) noexcept {
                          static_cast<QuestionDialog*>(self)->answer(Answer::kOther);
                        }),
                        this);
  // The asker ends the dialog when it has its answer, not the close.
  signals_.emplace_back(dialog, "close-request",
                        G_CALLBACK(+[](GtkWindow*, gpointer self) noexcept -> gboolean {
                          // The asker may destroy this object during the call, so nothing after it
                          // may touch self.
                          static_cast<QuestionDialog*>(self)->answer(Answer::kClosed);
                          return TRUE;
                        }),
                        this);
  // Escape runs the window's close action, which raises close-request, so it is answered as
  // kClosed by the handler above.
  GtkEventController* keys = gtk_shortcut_controller_new();
  gtk_shortcut_controller_add_shortcut(
      GTK_SHORTCUT_CONTROLLER(keys),
      gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, static_cast<GdkModifierType>(0)),
                       gtk_named_action_new("window.close")));
  gtk_widget_add_controller(dialog, keys);
}

QuestionDialog::~QuestionDialog() {
  // Disconnected first, so that tearing down the window cannot call back into this object.
  signals_.clear();
  gtk_window_destroy(dialog_.get());
}

}  // namespace kavri::shell::gtk
