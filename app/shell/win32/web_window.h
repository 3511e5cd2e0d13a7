// A top-level window filled by a WebView2 web view: the web view's environment, profile folder,
// settings and handlers, and what its frame's messages mean for it.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <webview2_sdk.h>

#include "base/result.h"
#include "shell/app_state.h"
#include "shell/lifetime.h"
#include "shell/win32/asset_scheme.h"
#include "shell/win32/bridge.h"
#include "shell/win32/com.h"
#include "shell/win32/engine.h"
#include "shell/win32/frame.h"

namespace kavri::shell::win32 {

class WebWindow final : public Window, private Frame::Contents {
 public:
  // Makes the window, then its web view on the start page, and shows it. Runs the message loop until
  // the engine has answered, so that a failure comes back here; the window is discarded then. Empty
  // when the user closed the window meanwhile.
  static Result<std::unique_ptr<Window>> open(App::State& state, Engine& engine,
                                              WindowDescription description, StartPage start);
  ~WebWindow() override;

 private:
  // Called once: with the first failure, or once the first navigation has been asked for, or when the
  // window was closed meanwhile.
  using Done = std::function<void(Result<void>)>;

  WebWindow(App::State& state, Engine& engine, WindowDescription description, StartPage start);

  // Makes an environment, its controller and the web view with every setting, handler and script, then
  // opens the start page. Callbacks that come after this window has ended do nothing.
  Result<void> start_web_view(Done done);
  Result<void> on_controller(ICoreWebView2Controller* controller, const std::shared_ptr<Done>& done);
  void add_handlers(const ComPtr<ICoreWebView2_18>& web_view_18);
  void on_process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) noexcept;
  void recover();
  void close_web_view();
  void fit_web_view();

  void resized(bool minimised) override;
  void moved() override;
  void focused() override;
  void destroyed() override;

  App::State& state_;
  Engine& engine_;
  std::string label_;
  StartPage start_;
  std::wstring profile_;
  std::wstring title_;
  std::wstring user_agent_;
  NavigationHandler on_navigation_;
  Frame frame_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> web_view_;
  ComPtr<ICoreWebView2_18> web_view_18_;  // set once the handlers are added
  struct Tokens {
    EventRegistrationToken navigation_starting{};
    EventRegistrationToken new_window_requested{};
    EventRegistrationToken launching_external_uri_scheme{};
    EventRegistrationToken process_failed{};
  } tokens_;
  std::unique_ptr<Bridge> bridge_;
  std::unique_ptr<AssetScheme> asset_scheme_;
  // The completion of a web view being made, until it is called.
  std::shared_ptr<Done> starting_;
  // When the web view was last made again after its browser process had gone.
  std::optional<ULONGLONG> recovered_at_;
  Lifetime<WebWindow> lifetime_{this};
};

}  // namespace kavri::shell::win32
