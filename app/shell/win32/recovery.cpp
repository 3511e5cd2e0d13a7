#include "shell/win32/recovery.h"

#include <exception>
#include <string>

#include "base/fatal.h"

namespace kavri::shell::win32 {
namespace {

// A browser process that fails again this soon after the last recovery is not recovered from again.
constexpr ULONGLONG kRecoveryInterval = ULONGLONG{60} * 1000;

// The text of the exception being handled, after `what` went wrong.
std::string failure(const std::string& what) {
  try {
    throw;
  } catch (const std::exception& error) {
    return what + ": " + error.what();
  } catch (...) {
    return what;
  }
}

}  // namespace

void Recovery::watch(ICoreWebView2* web_view) {
  web_view_ = ComPtr<ICoreWebView2>::retain(web_view);
  web_view_->add_ProcessFailed(
      make_handler<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*,
                   ICoreWebView2ProcessFailedEventArgs*>(
          [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) noexcept {
            COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
            if (SUCCEEDED(args->get_ProcessFailedKind(&kind))) {
              on_failed(kind);
            }
            return S_OK;
          })
          .get(),
      &token_);
}

void Recovery::unwatch() {
  if (web_view_) {
    web_view_->remove_ProcessFailed(token_);
    web_view_ = nullptr;
  }
}

// Once the browser process is gone, the web view and every object of its environment are closed for
// good: the window makes them again, from the environment on, outside the engine's event. A new render
// process shows the engine's error page by itself, and the user's reload recovers from it; nothing is
// reloaded here, so that a page that keeps failing does not reload in a loop.
// A recovery that cannot even start would leave the window blank: the program ends instead.
void Recovery::on_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) noexcept {
  if (kind != COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
    return;
  }
  try {
    engine_.main_thread().post([lease = lifetime_.lease()] {
      try {
        if (Recovery* self = Lifetime<Recovery>::find(lease)) {
          self->recover();
        }
      } catch (...) {
        fatal(failure("cannot make the web view again after its browser process failed"));
      }
    });
  } catch (...) {
    fatal(failure("cannot make the web view again after its browser process failed"));
  }
}

// A failure soon after the last recovery, or one that cannot be recovered from, ends the program: the
// window would only stay blank.
void Recovery::recover() {
  const ULONGLONG now = GetTickCount64();
  if (recovered_at_ && now - *recovered_at_ < kRecoveryInterval) {
    fatal("the web engine's browser process failed again soon after the last recovery");
  }
  if (view_.is_being_made()) {
    fatal("the web engine's browser process failed while the web view was being made");
  }
  recovered_at_ = now;
  const auto made = view_.remake([](const Result<void>& outcome) {
    if (!outcome) {
      fatal("cannot make the web view again after its browser process failed: " + outcome.error().message);
    }
  });
  if (!made) {
    fatal("cannot make the web view again after its browser process failed: " + made.error().message);
  }
}

}  // namespace kavri::shell::win32
