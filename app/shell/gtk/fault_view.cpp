/*
 * Keeps the page and a fault message as two children of one GtkStack and switches between them.
 * show() fills in the words, brings the message up and reports it to the observer; the button goes
 * through retry(), which returns to the page and then calls the owner's callback. Which child is
 * visible is the only record of whether a fault is up.
 */
#include "shell/gtk/fault_view.h"

#include <utility>

namespace kavri::shell::gtk {
namespace {

constexpr int kSpacing = 12;
constexpr int kWidth = 56;  // characters a line holds at most

// Fixed names for the observer, apart from the words people read, so that rewording a message does
// not change what the observer gets.
const char* name_of(Fault fault) {
  switch (fault) {
    case Fault::kPageCrashed:
      return "crashed";
    case Fault::kPageOutOfMemory:
      return "out-of-memory";
    case Fault::kRefused:
      return "refused";
    case Fault::kCutOff:
      return "cut-off";
    case Fault::kNotFound:
      return "not-found";
    case Fault::kTimedOut:
      return "timed-out";
    case Fault::kCertificate:
      return "certificate";
    case Fault::kEmptyError:
      return "empty-error";
    case Fault::kOther:
      break;
  }
  return "other";
}

}  // namespace

// The stack is held by reference and the other widgets by plain pointer: they live as long as the
// stack keeps them as children. The alert role is passed to g_object_new because GTK does not let
// a widget's role change once it is set.
FaultView::FaultView(GtkWidget* page, std::function<void()> retry, EngineObserver& observer)
    : stack_(GObjectPtr<GtkStack>::sink(GTK_STACK(gtk_stack_new()))),
      page_(page),
      retry_(std::move(retry)),
      observer_(observer) {
  // An alert, so that a screen reader says what happened as soon as the view replaces the page.
  view_ = GTK_WIDGET(g_object_new(GTK_TYPE_BOX, "orientation", GTK_ORIENTATION_VERTICAL, "spacing", kSpacing,
                                  "accessible-role", GTK_ACCESSIBLE_ROLE_ALERT, nullptr));
  gtk_widget_set_halign(view_, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(view_, GTK_ALIGN_CENTER);
  heading_ = gtk_label_new(nullptr);
  gtk_widget_add_css_class(heading_, "title-2");
  detail_ = gtk_label_new(nullptr);
  for (GtkWidget* label : {heading_, detail_}) {
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), kWidth);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    gtk_label_set_selectable(GTK_LABEL(label), FALSE);
    gtk_box_append(GTK_BOX(view_), label);
  }
  button_ = gtk_button_new();
  gtk_widget_set_halign(button_, GTK_ALIGN_CENTER);
  gtk_widget_add_css_class(button_, "suggested-action");
  // The handler is noexcept and is called from GTK's C code, so an exception that got past the
  // catch would end the program.
  g_signal_connect(button_, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) noexcept {
                     try {
                       static_cast<FaultView*>(self)->retry();
                     } catch (...) {
                       // Not shown again; the button is still there to try once more.
                     }
                   }),
                   this);
  gtk_box_append(GTK_BOX(view_), button_);
  // A null pointer ends each relation's list of widgets, and -1 ends the list of relations.
  gtk_accessible_update_relation(GTK_ACCESSIBLE(view_), GTK_ACCESSIBLE_RELATION_LABELLED_BY, heading_,
                                 nullptr, GTK_ACCESSIBLE_RELATION_DESCRIBED_BY, detail_, nullptr, -1);
  gtk_stack_add_child(stack_.get(), page_);
  gtk_stack_add_child(stack_.get(), view_);
  gtk_stack_set_visible_child(stack_.get(), page_);
  observer_.watch_widget(button_, "fault-button");
}

// The words go in before the switch, so that the view never comes up with those of an earlier
// fault. Focus goes to the button so that Enter presses it.
void FaultView::show(Fault fault, const FaultText& text) {
  gtk_label_set_text(GTK_LABEL(heading_), text.heading.c_str());
  gtk_label_set_text(GTK_LABEL(detail_), text.detail.c_str());
  gtk_button_set_label(GTK_BUTTON(button_), text.action.c_str());
  gtk_stack_set_visible_child(stack_.get(), view_);
  gtk_widget_grab_focus(button_);
  observer_.fault(name_of(fault), text.heading, text.detail);
}

void FaultView::hide() {
  // Without this check, a call while the page is already up would pull the focus to it from
  // wherever the user had put it.
  if (shown()) {
    gtk_stack_set_visible_child(stack_.get(), page_);
    gtk_widget_grab_focus(page_);
  }
}

bool FaultView::shown() const { return gtk_stack_get_visible_child(stack_.get()) == view_; }

// The view goes first: if the callback reports a new fault at once through show(), a later hide()
// would cover that message again.
void FaultView::retry() {
  hide();
  retry_();
}

}  // namespace kavri::shell::gtk
