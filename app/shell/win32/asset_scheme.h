// The local asset origin in WebView2: the engine's requests for http://kavri.localhost/... are
// intercepted and answered from the context's store.
#pragma once

#include <windows.h>
#include <webview2_sdk.h>

#include <cstdint>
#include <map>
#include <string>

#include "assets/asset_handler.h"
#include "base/result.h"
#include "shell/app_state.h"
#include "shell/win32/com.h"
#include "shell/win32/engine.h"
#include "shell/win32/lifetime.h"

namespace kavri::shell::win32 {

class AssetScheme {
 public:
  // Will serve the asset origin to `web_view`, whose window origin is `origin`.
  AssetScheme(App::State& state, Engine& engine, ICoreWebView2Environment* environment,
              ICoreWebView2* web_view, std::string origin);
  ~AssetScheme();
  // Adds the filter and the handler. Without either, the origin's requests would go to the network.
  Result<void> attach();
  AssetScheme(const AssetScheme&) = delete;
  AssetScheme& operator=(const AssetScheme&) = delete;

 private:
  void answer(ICoreWebView2WebResourceRequestedEventArgs* args);
  void fail(ICoreWebView2WebResourceRequestedEventArgs* args) noexcept;
  void complete(std::uint64_t id, const assets::Response& response);
  ComPtr<ICoreWebView2WebResourceResponse> error_response() const;

  App::State& state_;
  Engine& engine_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2> web_view_;
  std::string origin_;
  EventToken token_;
  // The error answer made while attaching, for a request whose own answer the engine will not make.
  ComPtr<ICoreWebView2WebResourceResponse> kept_error_;
  struct Pending {
    ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args;
    ComPtr<ICoreWebView2Deferral> deferral;
  };
  std::map<std::uint64_t, Pending> pending_;
  std::uint64_t last_request_ = 0;
  Lifetime<AssetScheme> lifetime_{this};
};

}  // namespace kavri::shell::win32
