#include "shell/win32/asset_scheme.h"

#include <shlwapi.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "base/text_win32.h"
#include "build_settings.h"
#include "shell/asset_answer.h"

namespace kavri::shell::win32 {
namespace {

// What a request that cannot be answered gets: the shell's error answer, never the network.
constexpr int kFailed = kAssetFailedStatus;
constexpr wchar_t kFailedReason[] = L"Internal Server Error";

std::string header_lines(const assets::Response& response) {
  std::string lines;
  for (const auto& [name, value] : response.headers) {
    lines.append(name).append(": ").append(value).append("\r\n");
  }
  return lines;
}

}  // namespace

AssetScheme::AssetScheme(App::State& state, Engine& engine, ICoreWebView2Environment* environment,
                         ICoreWebView2* web_view, std::string origin)
    : state_(state),
      engine_(engine),
      environment_(ComPtr<ICoreWebView2Environment>::retain(environment)),
      web_view_(ComPtr<ICoreWebView2>::retain(web_view)),
      origin_(std::move(origin)) {}

Result<void> AssetScheme::attach() {
  const auto error = [](const char* what, HRESULT result) {
    return Error{std::string(what) + ": " + system_error_text(static_cast<DWORD>(result))};
  };
  if (const HRESULT made =
          environment_->CreateWebResourceResponse(nullptr, kFailed, kFailedReason, L"", kept_error_.put());
      FAILED(made) || !kept_error_) {
    return error("cannot make the asset origin's error answer", FAILED(made) ? made : E_POINTER);
  }
  const HRESULT added = web_view_->add_WebResourceRequested(
      make_handler<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                   ICoreWebView2WebResourceRequestedEventArgs*>(
          [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) noexcept {
            try {
              answer(args);
            } catch (...) {
              fail(args);
            }
            return S_OK;
          })
          .get(),
      token_.put());
  if (!token_.hold(added)) {
    return handler_failure("WebResourceRequested", added);
  }
  // The older filter sees only the main frame and its same-origin frames: a request from a cross-origin
  // frame or a worker would go to the network, to whatever listens on the loopback address.
  const std::wstring filter = to_wide(settings::kAssetOrigin) + L"/*";
  HRESULT filtered = S_OK;
  if (const auto web_view_22 = web_view_.as<ICoreWebView2_22>()) {
    filtered = web_view_22->AddWebResourceRequestedFilterWithRequestSourceKinds(
        filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
        COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL);
  } else {
    filtered =
        web_view_->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  }
  if (FAILED(filtered)) {
    return error("cannot add the asset origin's request filter", filtered);
  }
  return {};
}

AssetScheme::~AssetScheme() {
  if (token_) {
    web_view_->remove_WebResourceRequested(*token_);
  }
}

// The answer is made on a worker; the engine's objects stay on the main thread, and are not touched at
// all once the scheme is gone.
void AssetScheme::answer(ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  CoString uri;
  Pending pending;
  if (FAILED(args->get_Request(request.put())) || !request || FAILED(request->get_Uri(uri.put())) ||
      uri.get() == nullptr || FAILED(args->GetDeferral(pending.deferral.put())) || !pending.deferral) {
    fail(args);
    return;
  }
  pending.args = ComPtr<ICoreWebView2WebResourceRequestedEventArgs>::retain(args);
  const std::uint64_t id = ++last_request_;
  pending_.emplace(id, std::move(pending));

  App::State& state = state_;
  Engine& engine = engine_;
  state.workers.post(
      [&state, &engine, lease = lifetime_.lease(), id, url = to_utf8(uri.str()), origin = origin_] {
        auto response = std::make_shared<assets::Response>(
            asset_answer([&] { return assets::handle_asset_request(url, origin, state.context.assets); }));
        engine.after_event([lease, id, response] {
          if (AssetScheme* scheme = Lifetime<AssetScheme>::find(lease)) {
            scheme->complete(id, *response);
          }
        });
      });
}

// A request whose answer could not even be started: answered with the error now, and its deferral, if
// it was kept, completed.
void AssetScheme::fail(ICoreWebView2WebResourceRequestedEventArgs* args) noexcept {
  try {
    const auto taken = std::find_if(pending_.begin(), pending_.end(),
                                    [args](const auto& entry) { return entry.second.args.get() == args; });
    if (taken != pending_.end()) {
      complete(taken->first, assets::Response{.status = kFailed, .headers = {}, .body = {}});
      return;
    }
    args->put_Response(error_response().get());
  } catch (...) {
    // Nothing is left to answer with.
  }
}

void AssetScheme::complete(std::uint64_t id, const assets::Response& response) {
  const auto found = pending_.find(id);
  if (found == pending_.end()) {
    return;
  }
  const Pending pending = std::move(found->second);
  pending_.erase(found);
  const auto stream = ComPtr<IStream>::adopt(
      SHCreateMemStream(response.body.data(), static_cast<UINT>(response.body.size())));
  const std::wstring reason = response.status == 200 ? L"OK" : kFailedReason;
  ComPtr<ICoreWebView2WebResourceResponse> answer;
  if (!stream ||
      FAILED(environment_->CreateWebResourceResponse(stream.get(), response.status, reason.c_str(),
                                                     to_wide(header_lines(response)).c_str(),
                                                     answer.put())) ||
      !answer || FAILED(pending.args->put_Response(answer.get()))) {
    pending.args->put_Response(error_response().get());
  }
  pending.deferral->Complete();
}

// A new error answer, or the kept one when the engine will not make another.
ComPtr<ICoreWebView2WebResourceResponse> AssetScheme::error_response() const {
  ComPtr<ICoreWebView2WebResourceResponse> error;
  if (FAILED(environment_->CreateWebResourceResponse(nullptr, kFailed, kFailedReason, L"", error.put())) ||
      !error) {
    return kept_error_;
  }
  return error;
}

}  // namespace kavri::shell::win32
