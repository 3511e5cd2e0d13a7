// One top-level window filled by a WebView2 web view.
#pragma once

#include <windows.h>

#include <webview2_sdk.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "assets/asset_handler.h"
#include "base/result.h"
#include "shell/win32/app_state.h"
#include "shell/win32/com.h"

namespace kavri::shell::win32 {

class WebWindow {
 public:
  // Makes the window, then its web view on the built-in page, and shows it. Runs the message loop until
  // the engine has answered, so that a failure comes back here; the window is discarded then.
  static Result<std::unique_ptr<WebWindow>> open(App::State& state, WindowDescription description);
  ~WebWindow();
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  const std::string& label() const { return label_; }

 private:
  WebWindow(App::State& state, WindowDescription description, std::string origin);

  Result<void> create_frame();
  Result<void> create_web_view(const std::wstring& profile, const std::string& start);
  HRESULT on_controller(ICoreWebView2Controller* controller, const std::string& start);
  void add_handlers();
  void answer_asset_request(ICoreWebView2WebResourceRequestedEventArgs* args);
  void complete_asset_request(std::uint64_t id, const assets::Response& response);
  void answer_web_message(ICoreWebView2WebMessageReceivedEventArgs* args);
  void fit_web_view();
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

  App::State& state_;
  std::string label_;
  std::string origin_;
  std::wstring title_;
  std::wstring user_agent_;
  NavigationHandler on_navigation_;
  Size inner_size_;
  Size min_inner_size_;
  HWND window_ = nullptr;
  HICON icon_ = nullptr;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> web_view_;
  struct PendingAsset {
    ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args;
    ComPtr<ICoreWebView2Deferral> deferral;
  };
  std::map<std::uint64_t, PendingAsset> pending_assets_;
  std::uint64_t last_request_ = 0;
  // Lets answers that come back from the workers find out whether this window still exists.
  std::shared_ptr<WebWindow*> self_ = std::make_shared<WebWindow*>(this);
};

}  // namespace kavri::shell::win32
