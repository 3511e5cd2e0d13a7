// One top-level window around a web view: its class and procedure, its size in logical pixels at its
// DPI, its icons, and the loop that lets the engine answer before a window is kept. The view itself is
// WebView.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/handle_win32.h"
#include "base/result.h"
#include "context/window_icon.h"
#include "shell/app_state.h"
#include "shell/win32/engine.h"
#include "shell/win32/web_view.h"

namespace kavri::shell::win32 {

class Window final : public shell::Window, private WebView::Host {
 public:
  // Makes the window, then its web view on the start page, and shows it. Runs the message loop until
  // the engine has answered, so that a failure comes back here; the window is discarded then. Empty
  // when the user closed the window meanwhile.
  static Result<std::unique_ptr<shell::Window>> open(App::State& state, Engine& engine,
                                                     WindowDescription description, StartPage start);
  ~Window() override;

 private:
  Window(App::State& state, Engine& engine, WindowDescription description, StartPage start);

  // Makes the window, placed by the system and sized once its monitor, and so its DPI, is known; it is
  // not shown yet.
  Result<void> create();
  void show();

  HWND handle() const override { return window_.get(); }
  bool is_open() const override { return static_cast<bool>(window_); }
  bool is_minimised() const override;
  RECT client_area() const override;

  LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
  void set_icons(UINT dpi);

  App::State& state_;
  std::string label_;
  std::wstring title_;
  Size inner_size_;
  Size min_inner_size_;
  const std::optional<IconImage>& icon_;
  // The icons outlive the window that shows them.
  Handle<HICON, DestroyIcon> big_icon_;
  Handle<HICON, DestroyIcon> small_icon_;
  Handle<HWND, DestroyWindow> window_;
  // The web view goes before the window that holds it.
  WebView web_view_;
};

// Runs the thread's messages until `done` holds. A quit asked for meanwhile (a window was closed) waits
// until then, since the engine's handlers still use their window, and is asked for again after.
Result<void> run_messages_until(const std::function<bool()>& done);

}  // namespace kavri::shell::win32
