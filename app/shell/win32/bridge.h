// The command bridge in WebView2: the page-side entry point with the engine's web messages for its
// transport, added to every document, and the messages' text, answered with the permission tables'
// verdict. The sender's origin is the engine's.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include <webview2_sdk.h>

#include "shell/app_state.h"
#include "shell/win32/com.h"
#include "shell/win32/engine.h"
#include "shell/win32/lifetime.h"

namespace kavri::shell::win32 {

class Bridge {
 public:
  // Will answer the web messages of `web_view`, for the window `label`.
  Bridge(App::State& state, Engine& engine, ICoreWebView2* web_view, std::string label);
  ~Bridge();
  // Adds the message handler.
  Result<void> attach();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Adds the entry point and every facility's script to the web view. The engine adds them
  // asynchronously: `ready` is called once, when it has completed every one, or with the first failure.
  void add_scripts(std::function<void(Result<void>)> ready);

 private:
  void answer(ICoreWebView2WebMessageReceivedEventArgs* args);

  App::State& state_;
  Engine& engine_;
  ComPtr<ICoreWebView2> web_view_;
  std::string label_;
  EventToken token_;
  Lifetime<Bridge> lifetime_{this};
};

}  // namespace kavri::shell::win32
