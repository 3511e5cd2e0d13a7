#include "shell/gtk/features/leave_question.h"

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
  dialog_.reset();
  if (question_ != nullptr) {
    // The page goes with its window.
    webkit_script_dialog_confirm_set_confirmed(question_, TRUE);
    webkit_script_dialog_close(question_);
    webkit_script_dialog_unref(question_);
  }
}

void LeaveQuestion::ask(WebKitScriptDialog* question) {
  question_ = webkit_script_dialog_ref(question);
  GtkWidget* heading = gtk_label_new(nullptr);
  gtk_label_set_markup(GTK_LABEL(heading), "<b>Leave this page?</b>");
  gtk_label_set_xalign(GTK_LABEL(heading), 0);
  GtkWidget* text = gtk_label_new("Changes you made may not be saved.");
  gtk_label_set_xalign(GTK_LABEL(text), 0);
  // A stray Enter, Escape or the dialog's own close keeps the changes.
  dialog_ = std::make_unique<QuestionDialog>(
      window_,
      QuestionDialog::Form{.role = GTK_ACCESSIBLE_ROLE_ALERT_DIALOG,
                           .description = "Leave this page? Changes you made may not be saved.",
                           .safe = "_Stay",
                           .other = "_Leave",
                           .other_class = "destructive-action"},
      std::initializer_list<GtkWidget*>{heading, text},
      +[](gpointer self, QuestionDialog::Answer answer) noexcept {
        static_cast<LeaveQuestion*>(self)->answer(answer == QuestionDialog::Answer::kOther);
      },
      this);
  observer_.watch_widget(dialog_->safe(), "leave-question-stay");
  observer_.watch_widget(dialog_->other(), "leave-question-leave");
  dialog_->present();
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
  dialog_.reset();
}

gboolean LeaveQuestion::on_close_request(GtkWindow* /*window*/, gpointer self) noexcept {
  auto* question = static_cast<LeaveQuestion*>(self);
  if (question->leaving_) {
    return FALSE;
  }
  if (question->dialog_) {
    question->dialog_->present();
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
