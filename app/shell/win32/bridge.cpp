#include "shell/win32/bridge.h"

#include <cstdint>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/text_win32.h"
#include "shell/origin.h"
#include "shell/page_bridge_script.h"
#include "shell/page_message.h"
#include "url/url.h"

namespace kavri::shell::win32 {
namespace {

// The entry point's transport: the engine's web messages, as text both ways. The shell takes the
// sender's origin from the engine, never from the message.
constexpr char kTransport[] = R"js((receive) => {
  const webview = window.chrome && window.chrome.webview;
  if (!webview) return null;
  webview.addEventListener("message", (event) => receive(event.data));
  return (text) => webview.postMessage(text);
})js";

// The page's text, unless it is longer than any page message may be: a text of more UTF-16 units than
// the limit has at least as many bytes, and is not converted.
std::optional<std::string> bounded_text(const CoString& text) {
  if (text.get() == nullptr || std::wcslen(text.get()) > kMaxPageMessageSize) {
    return std::nullopt;
  }
  return to_utf8(text.get());
}

}  // namespace

Bridge::Bridge(App::State& state, ICoreWebView2* web_view)
    : state_(state), web_view_(ComPtr<ICoreWebView2>::retain(web_view)) {}

Result<void> Bridge::attach() {
  const HRESULT added = web_view_->add_WebMessageReceived(
      make_handler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                   ICoreWebView2WebMessageReceivedEventArgs*>(
          [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) noexcept {
            // A message that cannot be taken gets no answer, as a malformed one gets none.
            try {
              answer(args);
            } catch (...) {
            }
            return S_OK;
          })
          .get(),
      token_.put());
  if (!token_.hold(added)) {
    return handler_failure("WebMessageReceived", added);
  }
  return {};
}

Bridge::~Bridge() {
  if (token_) {
    web_view_->remove_WebMessageReceived(*token_);
  }
}

// A document that starts before its script's completion may load without it, so the first navigation
// waits for all of them.
void Bridge::add_scripts(std::function<void(Result<void>)> ready) {
  std::vector<std::string> scripts{page_bridge_script(kTransport)};
  for (const Facility& facility : state_.facilities) {
    if (!facility.init_script.empty()) {
      scripts.push_back(facility.init_script);
    }
  }
  struct Waiting {
    std::size_t left;
    std::function<void(Result<void>)> ready;
    void finish(Result<void> outcome) {
      if (ready) {
        std::exchange(ready, nullptr)(std::move(outcome));
      }
    }
  };
  const auto waiting = std::make_shared<Waiting>(Waiting{scripts.size(), std::move(ready)});
  const auto failure = [](HRESULT result) {
    return Error{"cannot add the page scripts: " + system_error_text(static_cast<DWORD>(result))};
  };
  for (const std::string& script : scripts) {
    const auto on_added =
        make_handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>(
            [waiting, failure](HRESULT result, LPCWSTR) {
              if (FAILED(result)) {
                waiting->finish(failure(result));
              } else if (--waiting->left == 0) {
                waiting->finish(Result<void>());
              }
              return S_OK;
            });
    if (const HRESULT added =
            web_view_->AddScriptToExecuteOnDocumentCreated(to_wide(script).c_str(), on_added.get());
        FAILED(added)) {
      waiting->finish(failure(added));
      return;
    }
  }
}

// Page command requests: the origin is the sending document's, as the engine reports it; the page's
// message names only the command and its payload, and is text, as on every engine: anything else the
// page posts gets no answer. The command bridge's answer is the same refusal for every request, so it
// is given at once, without a round trip through the workers.
void Bridge::answer(ICoreWebView2WebMessageReceivedEventArgs* args) {
  CoString source;
  CoString text;
  if (FAILED(args->get_Source(source.put())) || FAILED(args->TryGetWebMessageAsString(text.put()))) {
    return;
  }
  const std::optional<std::string> taken = bounded_text(text);
  auto message = taken ? parse_page_message(*taken) : std::nullopt;
  if (!message) {
    return;
  }
  const auto sender = url::parse(to_utf8(source.str()));
  CommandRequest request{
      .command = std::move(message->command),
      .origin = sender ? origin_of(*sender) : std::string(),
  };
  const std::string answer = answer_message(message->id, state_.bridge.dispatch(request));
  web_view_->PostWebMessageAsString(to_wide(answer).c_str());
}

}  // namespace kavri::shell::win32
