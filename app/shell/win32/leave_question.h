// The question a page with unsaved changes (a beforeunload handler) asks before its window closes, as a
// browser asks. The engine's Close runs no beforeunload, so a close first leaves the page for an empty
// one: the engine asks the page's question then, in its own dialog. The window goes once the page has
// gone, and stays with its page when the user stays.
#pragma once

#include <webview2_sdk.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/win32/com.h"

namespace kavri::shell::win32 {

class LeaveQuestion {
 public:
  // Asks the pages of `web_view`; `close` closes the window, as the user closes it, once the page has
  // gone. A page of `own_origin`, the program's own, has nothing to lose.
  LeaveQuestion(const ComPtr<ICoreWebView2>& web_view, std::string own_origin, std::function<void()> close)
      : web_view_(web_view), own_origin_(std::move(own_origin)), close_(std::move(close)) {}
  // Adds the handler. A web view that lacks it would close without asking: the error is the window's end.
  Result<void> attach();
  ~LeaveQuestion();
  LeaveQuestion(const LeaveQuestion&) = delete;
  LeaveQuestion& operator=(const LeaveQuestion&) = delete;

  // The user closes the window: whether it may go at once. Otherwise the page is asked first. A page
  // that does not answer cannot ask, and a window that cannot ask goes as it did before.
  bool may_close(bool page_answers);
  // The navigation gate's: whether the navigation `id` to `uri` is the window's own way off its page,
  // which the gate then lets through.
  bool is_leaving(std::string_view uri, UINT64 id);

 private:
  void on_completed(ICoreWebView2NavigationCompletedEventArgs* args);

  ComPtr<ICoreWebView2> web_view_;
  std::string own_origin_;
  std::function<void()> close_;
  EventToken navigation_completed_;
  // Asked to leave the page, and not told yet that the user stays.
  bool asking_ = false;
  // The navigation off the page, once it has started.
  std::optional<UINT64> leaving_;
  // The page has gone: the window goes too.
  bool left_ = false;
};

}  // namespace kavri::shell::win32
