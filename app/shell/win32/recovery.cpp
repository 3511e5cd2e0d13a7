#include "shell/win32/recovery.h"

#include <commctrl.h>

#include <exception>
#include <string>
#include <utility>

#include "base/fatal.h"

namespace kavri::shell::win32 {
namespace {

// A browser process that fails again this soon after the last recovery is not recovered from again.
constexpr ULONGLONG kRecoveryInterval = ULONGLONG{60} * 1000;

// The browser process's end as the engine reports it, for the fatal report.
std::string cause_of(ICoreWebView2ProcessFailedEventArgs* args) {
  const auto details =
      ComPtr<ICoreWebView2ProcessFailedEventArgs>::retain(args).as<ICoreWebView2ProcessFailedEventArgs2>();
  COREWEBVIEW2_PROCESS_FAILED_REASON reason{};
  int exit_code = 0;
  if (!details || FAILED(details->get_Reason(&reason)) || FAILED(details->get_ExitCode(&exit_code))) {
    return "no reason given";
  }
  const char* words = "it failed";
  switch (reason) {
    case COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED:
      words = "it failed unexpectedly";
      break;
    case COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE:
      words = "it stopped responding";
      break;
    case COREWEBVIEW2_PROCESS_FAILED_REASON_TERMINATED:
      words = "it was terminated";
      break;
    case COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED:
      words = "it crashed";
      break;
    case COREWEBVIEW2_PROCESS_FAILED_REASON_LAUNCH_FAILED:
      words = "it could not be launched";
      break;
    case COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY:
      words = "it ran out of memory";
      break;
    case COREWEBVIEW2_PROCESS_FAILED_REASON_NORMAL_EXIT:
      words = "it exited normally";
      break;
    case COREWEBVIEW2_PROCESS_FAILED_REASON_ABNORMAL_EXIT:
      words = "it exited abnormally";
      break;
    case COREWEBVIEW2_PROCESS_FAILED_REASON_INTEGRITY_FAILURE:
      words = "the system's code integrity check refused one of its modules";
      break;
    default:
      break;
  }
  return std::string(words) + ", exit code " + std::to_string(exit_code);
}

// A windowed program has no console: the user reads why the window goes before the report is written.
void tell_user(HWND window) noexcept {
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = IsWindow(window) != FALSE ? window : nullptr;
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
  config.dwCommonButtons = TDCBF_OK_BUTTON;
  config.pszWindowTitle = L"Error";
  config.pszMainIcon = TD_ERROR_ICON;
  config.pszMainInstruction = L"The program has to close";
  config.pszContent =
      L"The web engine that shows its pages stopped and could not be started again.\n\n"
      L"Start the program again to go on.";
  TaskDialogIndirect(&config, nullptr, nullptr, nullptr);
}

}  // namespace

Result<void> Recovery::watch(ICoreWebView2* web_view) {
  web_view_ = ComPtr<ICoreWebView2>::retain(web_view);
  const HRESULT added = web_view_->add_ProcessFailed(
      make_handler<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*,
                   ICoreWebView2ProcessFailedEventArgs*>(
          [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) noexcept {
            on_failed(args);
            return S_OK;
          })
          .get(),
      token_.put());
  if (!token_.hold(added)) {
    return handler_failure("ProcessFailed", added);
  }
  return {};
}

void Recovery::unwatch() {
  if (web_view_ && token_) {
    web_view_->remove_ProcessFailed(*token_);
  }
  token_ = EventToken();
  web_view_ = nullptr;
}

// Once the browser process is gone, the web view and every object of its environment are closed for
// good: the window makes them again, from the environment on, outside the engine's event. A new render
// process shows the engine's error page by itself, and the user's reload recovers from it; nothing is
// reloaded here, so that a page that keeps failing does not reload in a loop.
void Recovery::on_failed(ICoreWebView2ProcessFailedEventArgs* args) noexcept {
  try {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
    if (FAILED(args->get_ProcessFailedKind(&kind))) {
      return;
    }
    // "The application can consider taking action if the event keeps being raised": the view offers the
    // user to wait or to reload. Every other kind but the browser's exit the engine recovers from itself.
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE) {
      view_.not_responding();
      return;
    }
    if (kind != COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
      return;
    }
    engine_.after_event([lease = lifetime_.lease(), cause = cause_of(args)] {
      if (Recovery* self = Lifetime<Recovery>::find(lease)) {
        try {
          self->recover(cause);
        } catch (...) {
          self->give_up(failure("cannot make the web view again after its browser process failed"));
        }
      }
    });
  } catch (...) {
    // Without the task, the window would stay blank.
    fatal(failure("cannot make the web view again after its browser process failed"));
  }
}

// A failure soon after the last recovery, or one that cannot be recovered from, ends the program: the
// window would only stay blank.
void Recovery::recover(const std::string& cause) {
  const ULONGLONG now = GetTickCount64();
  if (recovered_at_ && now - *recovered_at_ < kRecoveryInterval) {
    give_up("the web engine's browser process failed again soon after the last recovery (" + cause + ")");
    return;
  }
  if (view_.is_being_made()) {
    give_up("the web engine's browser process failed while the web view was being made (" + cause + ")");
    return;
  }
  recovered_at_ = now;
  const auto made = view_.remake([lease = lifetime_.lease()](const Result<void>& outcome) {
    Recovery* self = Lifetime<Recovery>::find(lease);
    if (!outcome && self != nullptr) {
      self->give_up("cannot make the web view again after its browser process failed: " +
                    outcome.error().message);
    } else if (!outcome) {
      fatal("cannot make the web view again after its browser process failed: " + outcome.error().message);
    }
  });
  if (!made) {
    give_up("cannot make the web view again after its browser process failed: " + made.error().message);
  }
}

// The dialog and the end come from the main thread's queue, never inside an event or a completion of the
// engine, which allow no modal loop, nor inside another modal loop of ours.
void Recovery::give_up(const std::string& report) {
  try {
    engine_.after_event([window = view_.window(), report] {
      tell_user(window);
      fatal(report);
    });
  } catch (...) {
    fatal(report);
  }
}

}  // namespace kavri::shell::win32
