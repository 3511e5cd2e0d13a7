// The question a page with unsaved changes (a beforeunload handler) asks before it goes, as a browser
// asks it: when the window is closed, and when the page is left for another. Stay keeps the page, Leave
// lets it go. A page that does not answer never holds its window: a second close while the page is
// silent, or a close while the engine finds the page unresponsive, closes the window at once. The end of
// the session closes windows without asking.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <memory>
#include <vector>

#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/observer.h"
#include "shell/gtk/question_dialog.h"

namespace kavri::shell::gtk {

class LeaveQuestion {
 public:
  // Asks for view in window; both outlive this object.
  LeaveQuestion(GtkWindow* window, WebKitWebView* view, EngineObserver& observer);
  ~LeaveQuestion();
  LeaveQuestion(const LeaveQuestion&) = delete;
  LeaveQuestion& operator=(const LeaveQuestion&) = delete;

 private:
  void ask(WebKitScriptDialog* question);
  void answer(bool leave);

  static gboolean on_close_request(GtkWindow* window, gpointer self) noexcept;
  static void on_page_closed(WebKitWebView* view, gpointer self) noexcept;
  static gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* question, gpointer self) noexcept;

  GtkWindow* window_;
  WebKitWebView* view_;
  EngineObserver& observer_;
  // The page has been asked whether it may close, and has not answered.
  bool closing_ = false;
  // The page may go: the next close request is let through.
  bool leaving_ = false;
  guint close_source_ = 0;
  WebKitScriptDialog* question_ = nullptr;  // held until answered
  std::unique_ptr<QuestionDialog> dialog_;
  // Not a SignalConnection: a reference of ours would keep the window, and all it holds, after its close.
  gulong close_request_ = 0;
  std::vector<SignalConnection> signals_;
};

}  // namespace kavri::shell::gtk
