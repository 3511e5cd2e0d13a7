// The window's own question with two answers, modal over the window. The first answer is the safe one: it
// is the default and has the focus, so that a stray Enter gives it, and Escape or closing the dialog
// chooses nothing, which each asker takes as safe.
#pragma once

#include <gtk/gtk.h>

#include <initializer_list>
#include <vector>

#include "shell/gtk/gobject_ptr.h"

namespace kavri::shell::gtk {

class QuestionDialog {
 public:
  enum class Answer { kSafe, kOther, kClosed };
  // Told each answer; may end the dialog.
  using Answered = void (*)(gpointer data, Answer answer) noexcept;

  // What differs between questions beside their text.
  struct Form {
    GtkAccessibleRole role = GTK_ACCESSIBLE_ROLE_DIALOG;
    bool destroy_with_parent = false;
    const char* description = "";  // read out with the dialog's name
    // The buttons' mnemonic labels, and the style of the other one.
    const char* safe = "";
    const char* other = "";
    const char* other_class = "";
  };

  // text: the labels shown above the buttons, in order.
  QuestionDialog(GtkWindow* parent, const Form& form, std::initializer_list<GtkWidget*> text,
                 Answered answered, gpointer data);
  ~QuestionDialog();
  QuestionDialog(const QuestionDialog&) = delete;
  QuestionDialog& operator=(const QuestionDialog&) = delete;

  void present() const { gtk_window_present(dialog_.get()); }
  GtkWidget* safe() const { return safe_; }
  GtkWidget* other() const { return other_; }

 private:
  void answer(Answer answer) const noexcept { answered_(data_, answer); }

  Answered answered_;
  gpointer data_;
  GObjectPtr<GtkWindow> dialog_;
  GtkWidget* safe_ = nullptr;
  GtkWidget* other_ = nullptr;
  std::vector<SignalConnection> signals_;
};

}  // namespace kavri::shell::gtk
