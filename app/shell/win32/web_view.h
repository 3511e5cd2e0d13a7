// A window's web view: its environment and profile folder, its controller and settings, the page
// scripts, and the parts that take its events (the navigation gate, the bridge, the asset origin, the
// recovery from a failed process, the question before it closes). The window around it is Window.
#pragma once

#include <windows.h>
#include <webview2_sdk.h>

#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "shell/app_state.h"
#include "shell/win32/asset_scheme.h"
#include "shell/win32/bridge.h"
#include "shell/win32/com.h"
#include "shell/win32/engine.h"
#include "shell/win32/leave_question.h"
#include "shell/win32/lifetime.h"
#include "shell/win32/navigation_gate.h"
#include "shell/win32/recovery.h"
#include "shell/win32/unresponsive_page.h"

namespace kavri::shell::win32 {

class WebView final : private Recovery::View {
 public:
  // What the view needs of the window that holds it.
  class Host {
   public:
    virtual HWND handle() const = 0;
    // Made, and not destroyed since.
    virtual bool is_open() const = 0;
    virtual bool is_minimised() const = 0;
    virtual RECT client_area() const = 0;

   protected:
    ~Host() = default;
  };

  // Called once: with the first failure, or once the first navigation has been asked for, or when the
  // window was closed meanwhile.
  using Done = std::function<void(Result<void>)>;

  WebView(App::State& state, Engine& engine, Host& host, WindowDescription description, StartPage start);
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  // What the window needs before it is shown: the engine's runtime, and the profile folder. Without a
  // runtime the user is told so.
  Result<void> prepare();
  // Makes an environment, its controller and the web view with every setting, handler and script, then
  // opens the start page. Callbacks that come after this view has ended do nothing.
  Result<void> start(Done done);

  // The user closes the window: whether it may go at once. Otherwise the page is asked first, and the
  // window is closed again once it has gone.
  bool may_close();
  // What the window's messages mean for the view.
  void resized(bool minimised);
  void moved();
  void focused();

 private:
  Result<void> on_controller(ICoreWebView2Controller* controller, const std::shared_ptr<Done>& done);
  Result<void> add_handlers(const ComPtr<ICoreWebView2_18>& web_view_18);
  HRESULT create_controller(ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler);
  void close();
  void fit();

  bool is_being_made() const override;
  HWND window() const override { return host_.handle(); }
  void not_responding() override;
  void reload();
  Result<void> remake(Done done) override;

  App::State& state_;
  Engine& engine_;
  Host& host_;
  std::string label_;
  StartPage start_;
  std::wstring profile_;
  std::wstring user_agent_;
  NavigationHandler on_navigation_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> web_view_;
  std::unique_ptr<LeaveQuestion> leave_;
  std::unique_ptr<NavigationGate> gate_;
  std::unique_ptr<Bridge> bridge_;
  std::unique_ptr<AssetScheme> asset_scheme_;
  Recovery recovery_;
  UnresponsivePage notice_{[this] { reload(); }};
  // A script sent to a page that does not answer, whose completion says it answers again.
  bool probing_ = false;
  // The completion of a web view being made, until it is called.
  std::shared_ptr<Done> starting_;
  Lifetime<WebView> lifetime_{this};
};

}  // namespace kavri::shell::win32
