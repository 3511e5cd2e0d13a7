// The command bridge in WebView2: the page-side entry point with the engine's web messages for its
// transport, added to every document, and the messages' text, answered with the command bridge's
// verdict. The sender's origin is the engine's.
#pragma once

#include <windows.h>
#include <webview2_sdk.h>

#include <functional>
#include <string>

#include "shell/app_state.h"
#include "shell/win32/com.h"

namespace kavri::shell::win32 {

class Bridge {
 public:
  // Will answer the web messages of `web_view`.
  Bridge(App::State& state, ICoreWebView2* web_view);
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
  ComPtr<ICoreWebView2> web_view_;
  EventToken token_;
};

}  // namespace kavri::shell::win32
