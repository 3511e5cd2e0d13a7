#include "shell/gtk/features/leave_question.h"

#include "shell/gtk/accessible.h"

namespace kavri::shell::gtk {

LeaveQuestion::LeaveQuestion(GtkWindow* window, WebKitWebView* view, EngineObserver& observer)
    : window_(window), view_(view), observer_(observer) {
  close_request_ = g_signal_connect(window_, "close-request", G_CALLBACK(on_close_request), this);
  signals_.emplace_back(view_, "close", G_CALLBACK(on_page_closed), this);
  signals_.emplace_back(view_, "script-dialog", G_CALLBACK(on_script_dialog), this);
}

LeaveQuestion::~LeaveQuestion() {
  g_signal_handler_disconnect(window_, close_request_);
  signals_.clear();
  if (close_source_ != 0) {
    g_source_remove(close_source_);
  }
  if (dialog_) {
    gtk_window_destroy(dialog_.get());
  }
  if (question_ != nullptr) {
    // The page goes with its window.
    webkit_script_dialog_confirm_set_confirmed(question_, TRUE);
    webkit_script_dialog_close(question_);
    webkit_script_dialog_unref(question_);
  }
}

void LeaveQuestion::ask(WebKitScriptDialog* question) {
  question_ = webkit_script_dialog_ref(question);
  GtkWidget* dialog =
      GTK_WIDGET(g_object_new(GTK_TYPE_WINDOW, "accessible-role", GTK_ACCESSIBLE_ROLE_ALERT_DIALOG, nullptr));
  dialog_ = GObjectPtr<GtkWindow>::retain(GTK_WINDOW(dialog));
  gtk_window_set_title(GTK_WINDOW(dialog), "Kavri");
  gtk_window_set_transient_for(GTK_WINDOW(dialog), window_);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_margin_top(content, 24);
  gtk_widget_set_margin_bottom(content, 18);
  gtk_widget_set_margin_start(content, 24);
  gtk_widget_set_margin_end(content, 24);
  GtkWidget* heading = gtk_label_new(nullptr);
  gtk_label_set_markup(GTK_LABEL(heading), "<b>Leave this page?</b>");
  gtk_label_set_xalign(GTK_LABEL(heading), 0);
  gtk_box_append(GTK_BOX(content), heading);
  GtkWidget* text = gtk_label_new("Changes you made may not be saved.");
  gtk_label_set_xalign(GTK_LABEL(text), 0);
  gtk_box_append(GTK_BOX(content), text);
  gtk_accessible_update_property(GTK_ACCESSIBLE(dialog), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                 "Leave this page? Changes you made may not be saved.", -1);
  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_widget_set_halign(buttons, GTK_ALIGN_END);
  gtk_widget_set_margin_top(buttons, 6);
  GtkWidget* stay = mnemonic_button("_Stay");
  GtkWidget* leave = mnemonic_button("_Leave");
  gtk_widget_add_css_class(leave, "destructive-action");
  gtk_box_append(GTK_BOX(buttons), stay);
  gtk_box_append(GTK_BOX(buttons), leave);
  gtk_box_append(GTK_BOX(content), buttons);
  gtk_window_set_child(GTK_WINDOW(dialog), content);
  // A stray Enter, Escape or the dialog's own close keeps the changes.
  gtk_window_set_default_widget(GTK_WINDOW(dialog), stay);
  gtk_widget_grab_focus(stay);
  signals_.emplace_back(stay, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) noexcept {
                          static_cast<LeaveQuestion*>(self)->answer(false);
                        }),
                        this);
  signals_.emplace_back(leave, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) noexcept {
                          static_cast<LeaveQuestion*>(self)->answer(true);
                        }),
                        this);
  signals_.emplace_back(dialog, "close-request",
                        G_CALLBACK(+[](GtkWindow*, gpointer self) noexcept -> gboolean {
                          static_cast<LeaveQuestion*>(self)->answer(false);
                          return TRUE;
                        }),
                        this);
  GtkEventController* keys = gtk_shortcut_controller_new();
  gtk_shortcut_controller_add_shortcut(
      GTK_SHORTCUT_CONTROLLER(keys),
      gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_Escape, static_cast<GdkModifierType>(0)),
                       gtk_named_action_new("window.close")));
  gtk_widget_add_controller(dialog, keys);
  observer_.watch_widget(stay, "leave-question-stay");
  observer_.watch_widget(leave, "leave-question-leave");
  gtk_window_present(GTK_WINDOW(dialog));
}

void LeaveQuestion::answer(bool leave) {
  if (question_ == nullptr) {
    return;
  }
  // Stay: a later close asks again.
  closing_ = closing_ && leave;
  webkit_script_dialog_confirm_set_confirmed(question_, leave ? TRUE : FALSE);
  webkit_script_dialog_close(question_);
  webkit_script_dialog_unref(question_);
  question_ = nullptr;
  if (dialog_) {
    GObjectPtr<GtkWindow> dialog = std::move(dialog_);
    gtk_window_destroy(dialog.get());
  }
}

gboolean LeaveQuestion::on_close_request(GtkWindow* /*window*/, gpointer self) noexcept {
  auto* question = static_cast<LeaveQuestion*>(self);
  if (question->leaving_) {
    return FALSE;
  }
  if (question->dialog_) {
    gtk_window_present(question->dialog_.get());
    return TRUE;
  }
  // Asked already and silent, or known not to answer: the user's close wins.
  if (question->closing_ || webkit_web_view_get_is_web_process_responsive(question->view_) == FALSE) {
    return FALSE;
  }
  question->closing_ = true;
  webkit_web_view_try_close(question->view_);
  return TRUE;
}

// The page agreed to go. The window closes once the engine is out of its signal, as the user closed it.
void LeaveQuestion::on_page_closed(WebKitWebView* /*view*/, gpointer self) noexcept {
  auto* question = static_cast<LeaveQuestion*>(self);
  if (!question->closing_ || question->close_source_ != 0) {
    return;
  }
  question->leaving_ = true;
  question->close_source_ = g_idle_add(
      +[](gpointer self) noexcept -> gboolean {
        auto* question = static_cast<LeaveQuestion*>(self);
        question->close_source_ = 0;
        gtk_window_close(question->window_);  // may end this object
        return G_SOURCE_REMOVE;
      },
      question);
}

gboolean LeaveQuestion::on_script_dialog(WebKitWebView* /*view*/, WebKitScriptDialog* dialog,
                                         gpointer self) noexcept {
  if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    return FALSE;  // the engine's own dialogs for alert, confirm and prompt
  }
  auto* question = static_cast<LeaveQuestion*>(self);
  if (question->question_ != nullptr) {
    return FALSE;
  }
  try {
    question->ask(dialog);
  } catch (...) {
    // Unasked, the page stays: nothing is lost that the user did not let go.
    question->answer(false);
  }
  return TRUE;
}

}  // namespace kavri::shell::gtk
