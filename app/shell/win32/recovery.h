// What a window does when a process of its web engine fails: once the browser process is gone, the web
// view is made again, unless that cannot help.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>

#include <webview2_sdk.h>

#include "base/result.h"
#include "shell/win32/com.h"
#include "shell/win32/engine.h"
#include "shell/win32/lifetime.h"

namespace kavri::shell::win32 {

class Recovery {
 public:
  // The web view that recovers.
  class View {
   public:
    // Its web view is being made, and has not answered yet.
    virtual bool is_being_made() const = 0;
    // Closes the web view and starts making it again; `done` as for a new one.
    virtual Result<void> remake(std::function<void(Result<void>)> done) = 0;

   protected:
    ~View() = default;
  };

  Recovery(Engine& engine, View& view) : engine_(engine), view_(view) {}
  ~Recovery() { unwatch(); }
  Recovery(const Recovery&) = delete;
  Recovery& operator=(const Recovery&) = delete;

  // Hears the process failures of `web_view`, until unwatch.
  void watch(ICoreWebView2* web_view);
  void unwatch();

 private:
  void on_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) noexcept;
  void recover();

  Engine& engine_;
  View& view_;
  ComPtr<ICoreWebView2> web_view_;
  EventRegistrationToken token_{};
  // When the web view was last made again after its browser process had gone.
  std::optional<ULONGLONG> recovered_at_;
  Lifetime<Recovery> lifetime_{this};
};

}  // namespace kavri::shell::win32
