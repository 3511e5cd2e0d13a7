// What a window does when a process of its web engine fails: once the browser process is gone, the web
// view is made again, unless that cannot help; then the user is told, and the program ends. A page whose
// renderer stops answering is the view's to tell the user about.
#pragma once

#include <windows.h>
#include <webview2_sdk.h>

#include <functional>
#include <optional>
#include <string>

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
    // The window that holds it.
    virtual HWND window() const = 0;
    // Its page has not answered for a while; the engine says so again every few seconds until it does.
    virtual void not_responding() = 0;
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
  Result<void> watch(ICoreWebView2* web_view);
  void unwatch();

 private:
  void on_failed(ICoreWebView2ProcessFailedEventArgs* args) noexcept;
  void recover(const std::string& cause);
  void give_up(const std::string& report);

  Engine& engine_;
  View& view_;
  ComPtr<ICoreWebView2> web_view_;
  EventToken token_;
  // When the web view was last made again after its browser process had gone.
  std::optional<ULONGLONG> recovered_at_;
  Lifetime<Recovery> lifetime_{this};
};

}  // namespace kavri::shell::win32
