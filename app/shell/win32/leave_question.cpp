/*
 * Holds back a window's close until its page has gone, by navigating the page to about:blank.
 * may_close() starts that navigation and answers false, is_leaving() notes its id when it starts,
 * and on_completed() waits for that id and calls close_ if it succeeded.
 */
#include "shell/win32/leave_question.h"

#include <utility>

#include "base/text_win32.h"
#include "shell/origin.h"
#include "url/url.h"

namespace kavri::shell::win32 {
namespace {

// Empty, made by the engine itself: nothing of it goes to any host.
constexpr std::string_view kEmptyPage = "about:blank";

}  // namespace

Result<void> LeaveQuestion::attach() {
  const HRESULT added = web_view_->add_NavigationCompleted(
      make_handler<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*,
                   ICoreWebView2NavigationCompletedEventArgs*>(
          [this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) noexcept {
            try {
              on_completed(args);
            } catch (...) {
              // Not known to have gone: the window and its page stay.
              asking_ = false;
              // The id is dropped too, so a late completion of that navigation can no longer close
              // the window.
              leaving_.reset();
            }
            return S_OK;
          })
          .get(),
      navigation_completed_.put());
  if (!navigation_completed_.hold(added)) {
    return handler_failure("NavigationCompleted", added);
  }
  return {};
}

// The handler holds a bare pointer to this object, so it must not outlive it.
LeaveQuestion::~LeaveQuestion() {
  if (navigation_completed_) {
    web_view_->remove_NavigationCompleted(*navigation_completed_);
  }
}

bool LeaveQuestion::may_close(bool page_answers) {
  if (left_ || !page_answers) {
    return true;
  }
  CoString source;
  if (FAILED(web_view_->get_Source(source.put())) || source.get() == nullptr) {
    return true;
  }
  const auto shown = url::parse(to_utf8(source.str()));
  // An address that does not parse is not asked either.
  if (!shown || origin_of(*shown) == own_origin_) {
    return true;
  }
  // Asked again on every close: the engine tells nothing when the user stays.
  if (FAILED(web_view_->Navigate(to_wide(kEmptyPage).c_str()))) {
    return true;
  }
  asking_ = true;
  return false;
}

bool LeaveQuestion::is_leaving(std::string_view uri, UINT64 id) {
  if (!asking_ || uri != kEmptyPage) {
    return false;
  }
  leaving_ = id;
  return true;
}

void LeaveQuestion::on_completed(ICoreWebView2NavigationCompletedEventArgs* args) {
  UINT64 id = 0;
  // Completions of other navigations, such as one already under way when the user closed, are
  // passed over.
  if (!leaving_ || FAILED(args->get_NavigationId(&id)) || id != *leaving_) {
    return;
  }
  leaving_.reset();
  asking_ = false;
  BOOL success = FALSE;
  if (SUCCEEDED(args->get_IsSuccess(&success)) && success != FALSE) {
    // Set before the call, so that a close that comes back through may_close() is let go.
    left_ = true;
    close_();
  }
}

}  // namespace kavri::shell::win32
