// One top-level window filled by a WebView2 web view.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include <webview2_sdk.h>

#include "base/handle_win32.h"
#include "base/result.h"
#include "shell/app_state.h"
#include "shell/win32/asset_scheme.h"
#include "shell/win32/bridge.h"
#include "shell/win32/com.h"
#include "shell/win32/engine.h"

namespace kavri::shell::win32 {

class WebWindow final : public Window {
 public:
  // Makes the window, then its web view on the start page, and shows it. Runs the message loop until
  // the engine has answered, so that a failure comes back here; the window is discarded then. Empty
  // when the user closed the window meanwhile.
  static Result<std::unique_ptr<Window>> open(App::State& state, Engine& engine,
                                              WindowDescription description, StartPage start);
  ~WebWindow() override;

 private:
  WebWindow(App::State& state, Engine& engine, WindowDescription description, std::string origin);

  Result<void> create_frame();
  // True once the web view is there; false when the window was closed meanwhile.
  Result<bool> create_web_view(const std::wstring& profile, const std::string& start);
  Result<void> on_controller(ICoreWebView2Controller* controller, const std::string& start);
  void add_handlers(const ComPtr<ICoreWebView2_18>& web_view_18);
  void close_web_view();
  void fit_web_view();
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

  App::State& state_;
  Engine& engine_;
  std::string label_;
  std::string origin_;
  std::wstring title_;
  std::wstring user_agent_;
  NavigationHandler on_navigation_;
  Size inner_size_;
  Size min_inner_size_;
  // The icon outlives the window that shows it.
  Handle<HICON, DestroyIcon> icon_;
  Handle<HWND, DestroyWindow> window_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> web_view_;
  ComPtr<ICoreWebView2_18> web_view_18_;  // set once the handlers are added
  struct Tokens {
    EventRegistrationToken navigation_starting{};
    EventRegistrationToken new_window_requested{};
    EventRegistrationToken launching_external_uri_scheme{};
  } tokens_;
  std::unique_ptr<Bridge> bridge_;
  std::unique_ptr<AssetScheme> asset_scheme_;
};

}  // namespace kavri::shell::win32
