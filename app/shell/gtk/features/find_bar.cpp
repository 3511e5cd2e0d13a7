/*
 * Puts a search bar over a web view and drives WebKit's find controller from it. Typing starts a
 * search, while Enter, the arrow buttons and the match shortcuts all go through step(), which
 * opens the bar, starts a search or moves to another match. Results come back later as controller
 * signals, which fill the count label and tell the observer. Closing by any route ends in
 * closed(), which is reached through the bar's search-mode property.
 */
#include "shell/gtk/features/find_bar.h"

#include <string>

#include "shell/gtk/accessible.h"

namespace kavri::shell::gtk {
namespace {

// A search for "Cat" also finds "cat", and a step past the last match goes on at the first.
constexpr guint32 kFindOptions = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

GtkWidget* flat_button(const char* icon, const char* tooltip, const char* name) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon);
  gtk_widget_set_tooltip_text(button, tooltip);
  name_for_assistive_technology(button, name);
  // A click leaves the keyboard focus in the entry, so Enter still steps through the matches
  // afterwards.
  gtk_widget_set_focus_on_click(button, FALSE);
  return button;
}

}  // namespace

FindBar::FindBar(WebKitWebView* view, EngineObserver& observer)
    : view_(view),
      controller_(webkit_web_view_get_find_controller(view)),
      bar_(GObjectPtr<GtkWidget>::sink(gtk_search_bar_new())),
      entry_(gtk_search_entry_new()),
      count_(gtk_label_new(nullptr)),
      observer_(observer) {
  gtk_widget_set_size_request(entry_, 280, -1);
  gtk_widget_add_css_class(count_, "dim-label");
  name_for_assistive_technology(bar_.get(), "Find in page");
  name_for_assistive_technology(entry_, "Find in page");
  GtkWidget* previous = flat_button("go-up-symbolic", "Previous match (Shift+Enter)", "Previous match");
  GtkWidget* next = flat_button("go-down-symbolic", "Next match (Enter)", "Next match");
  // The bar's own close button could not be named; this one can.
  GtkWidget* close = flat_button("window-close-symbolic", "Close (Escape)", "Close find bar");
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_box_append(GTK_BOX(row), entry_);
  gtk_box_append(GTK_BOX(row), previous);
  gtk_box_append(GTK_BOX(row), next);
  gtk_box_append(GTK_BOX(row), count_);
  gtk_box_append(GTK_BOX(row), close);
  gtk_search_bar_set_child(GTK_SEARCH_BAR(bar_.get()), row);
  // The entry sits inside a row, not directly in the bar, so the bar has to be told which entry is
  // its own.
  gtk_search_bar_connect_entry(GTK_SEARCH_BAR(bar_.get()), GTK_EDITABLE(entry_));
  // Only the mode is switched here; the clean-up follows in on_mode, as it does when Escape closes
  // the bar.
  g_signal_connect_swapped(close, "clicked", G_CALLBACK(+[](GtkSearchBar* bar) noexcept {
                             gtk_search_bar_set_search_mode(bar, FALSE);
                           }),
                           bar_.get());

  g_signal_connect_swapped(previous, "clicked", G_CALLBACK(on_step<false>), this);
  g_signal_connect_swapped(next, "clicked", G_CALLBACK(on_step<true>), this);
  g_signal_connect_swapped(entry_, "activate", G_CALLBACK(on_step<true>), this);
  g_signal_connect_swapped(entry_, "next-match", G_CALLBACK(on_step<true>), this);
  g_signal_connect_swapped(entry_, "previous-match", G_CALLBACK(on_step<false>), this);
  // GTK emits this signal after a short pause in typing, not at each key.
  g_signal_connect(entry_, "search-changed", G_CALLBACK(on_changed), this);
  // Shift+Enter would activate the entry like Enter; it goes back instead.
  GtkEventController* keys = gtk_event_controller_key_new();
  // The capture phase sees the key before the entry's inner text widget can turn it into
  // "activate".
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  g_signal_connect(keys, "key-pressed",
                   G_CALLBACK(+[](GtkEventControllerKey*, guint keyval, guint, GdkModifierType state,
                                  gpointer self) noexcept -> gboolean {
                     const bool enter = keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter;
                     if (!enter || (state & GDK_SHIFT_MASK) == 0) {
                       return FALSE;
                     }
                     on_step<false>(static_cast<FindBar*>(self));
                     // The key ends here; passed on, it would also step forward and undo the step
                     // back.
                     return TRUE;
                   }),
                   this);
  gtk_widget_add_controller(entry_, keys);

  // The controller belongs to the view, which outlives this object, so these connections are kept
  // in order to be cut in the destructor.
  signals_.emplace_back(bar_.get(), "notify::search-mode-enabled", G_CALLBACK(on_mode), this);
  signals_.emplace_back(controller_, "found-text", G_CALLBACK(on_found), this);
  signals_.emplace_back(controller_, "failed-to-find-text", G_CALLBACK(on_not_found), this);
}

FindBar::~FindBar() { signals_.clear(); }

void FindBar::open() {
  gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(bar_.get()), TRUE);
  // With the old text selected, the next key typed replaces it.
  gtk_editable_select_region(GTK_EDITABLE(entry_), 0, -1);
  // A bar that is only now being revealed may not take the focus yet; then it does once it is shown.
  if (gtk_widget_grab_focus(entry_) == FALSE) {
    g_signal_connect(entry_, "map", G_CALLBACK(+[](GtkWidget* entry, gpointer) noexcept {
                       // Matches on the handler's data, the entry itself, so one showing also
                       // removes the handlers that repeated calls of open() have added.
                       g_signal_handlers_disconnect_matched(entry, G_SIGNAL_MATCH_DATA, 0, 0, nullptr,
                                                            nullptr, entry);
                       gtk_widget_grab_focus(entry);
                     }),
                     entry_);
  }
  observer_.watch_widget(entry_, "find-entry");
}

void FindBar::step(bool forward) {
  if (!gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(bar_.get())) ||
      gtk_editable_get_text(GTK_EDITABLE(entry_))[0] == '\0') {
    open();
    return;
  }
  // Text is there but no search runs yet, for instance when Enter comes before the pause that
  // triggers "search-changed"; the first step then starts the search.
  if (!searching_) {
    search();
  } else if (forward) {
    webkit_find_controller_search_next(controller_);
  } else {
    webkit_find_controller_search_previous(controller_);
  }
}

void FindBar::search() {
  const char* text = gtk_editable_get_text(GTK_EDITABLE(entry_));
  if (text[0] == '\0') {
    // An emptied entry ends the search, so the highlight and the old count go as well.
    searching_ = false;
    webkit_find_controller_search_finish(controller_);
    gtk_label_set_text(GTK_LABEL(count_), "");
    return;
  }
  searching_ = true;
  // G_MAXUINT puts no practical limit on the matches counted; the outcome arrives in on_found or
  // on_not_found.
  webkit_find_controller_search(controller_, text, kFindOptions, G_MAXUINT);
}

void FindBar::closed() {
  searching_ = false;
  webkit_find_controller_search_finish(controller_);
  gtk_label_set_text(GTK_LABEL(count_), "");
  // An empty text with no matches tells the observer that the search is over.
  observer_.find("", 0);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

// A find that fails is not carried out: the bar and the page stay as they were.
template <bool kForward>
void FindBar::on_step(FindBar* bar) noexcept {
  // An exception must not leave a noexcept callback, as that would end the program.
  try {
    bar->step(kForward);
  } catch (...) {
  }
}

void FindBar::on_changed(GtkSearchEntry* /*entry*/, gpointer self) noexcept {
  try {
    static_cast<FindBar*>(self)->search();
  } catch (...) {
  }
}

void FindBar::on_mode(GObject* bar, GParamSpec* /*spec*/, gpointer self) noexcept {
  try {
    // The property changes on opening too, which needs no work here.
    if (gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(bar)) == FALSE) {
      static_cast<FindBar*>(self)->closed();
    }
  } catch (...) {
  }
}

void FindBar::on_found(WebKitFindController* controller, guint matches, gpointer self) noexcept {
  auto* bar = static_cast<FindBar*>(self);
  try {
    // One match gives "1 match", three give "3 matches".
    const std::string text = matches == 1 ? "1 match" : std::to_string(matches) + " matches";
    gtk_label_set_text(GTK_LABEL(bar->count_), text.c_str());
    bar->observer_.find(webkit_find_controller_get_search_text(controller), matches);
  } catch (...) {
  }
}

void FindBar::on_not_found(WebKitFindController* controller, gpointer self) noexcept {
  // Set outside the try block because it cannot throw; searching_ stays true, so a later step
  // still goes to the engine.
  gtk_label_set_text(GTK_LABEL(static_cast<FindBar*>(self)->count_), "No matches");
  try {
    const char* text = webkit_find_controller_get_search_text(controller);
    static_cast<FindBar*>(self)->observer_.find(text == nullptr ? "" : text, 0);
  } catch (...) {
  }
}

}  // namespace kavri::shell::gtk
