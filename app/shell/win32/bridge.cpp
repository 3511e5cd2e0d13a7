#include "shell/win32/bridge.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/text_win32.h"
#include "shell/origin.h"
#include "shell/page_message.h"
#include "url/url.h"

namespace kavri::shell::win32 {
namespace {

// The page-side entry point of the command bridge. The shell takes the sender's origin from the engine,
// never from the message.
constexpr char kEntryScript[] = R"js((() => {
  const webview = window.chrome && window.chrome.webview;
  if (!webview) return;
  const pending = new Map();
  let last = 0;
  webview.addEventListener("message", (event) => {
    const answer = event.data;
    if (!answer || typeof answer !== "object" || answer.kavri !== 1) return;
    const waiting = pending.get(answer.id);
    if (!waiting) return;
    pending.delete(answer.id);
    if (answer.ok) waiting.resolve(answer.value);
    else waiting.reject(answer.error);
  });
  const invoke = (command, payload) => new Promise((resolve, reject) => {
    const id = ++last;
    pending.set(id, { resolve, reject });
    webview.postMessage({ id, command: String(command), payload: payload === undefined ? null : payload });
  });
  Object.defineProperty(window, "__KAVRI__", { value: Object.freeze({ invoke }) });
})();)js";

}  // namespace

Bridge::Bridge(App::State& state, Engine& engine, ICoreWebView2* web_view, std::string label)
    : state_(state),
      engine_(engine),
      web_view_(ComPtr<ICoreWebView2>::retain(web_view)),
      label_(std::move(label)) {
  web_view_->add_WebMessageReceived(
      make_handler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                   ICoreWebView2WebMessageReceivedEventArgs*>(
          [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
            answer(args);
            return S_OK;
          })
          .get(),
      &token_);
}

Bridge::~Bridge() { web_view_->remove_WebMessageReceived(token_); }

// A document that starts before its script's completion may load without it, so the first navigation
// waits for all of them.
void Bridge::add_scripts(std::function<void(Result<void>)> ready) {
  std::vector<std::string> scripts{kEntryScript};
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
// message names only the command and its payload. The permission check runs on a worker, and its
// answer goes back to the page from the main thread.
void Bridge::answer(ICoreWebView2WebMessageReceivedEventArgs* args) {
  CoString source;
  CoString json;
  if (FAILED(args->get_Source(source.put())) || FAILED(args->get_WebMessageAsJson(json.put()))) {
    return;
  }
  auto message = parse_page_message(to_utf8(json.str()));
  if (!message) {
    return;
  }
  const auto sender = url::parse(to_utf8(source.str()));
  CommandRequest request{
      .command = std::move(message->command),
      .payload = std::move(message->payload),
      .window_label = label_,
      .origin = sender ? origin_of(*sender) : std::string(),
  };
  const std::int64_t answer_id = message->id;
  App::State& state = state_;
  MainThreadQueue& main_thread = engine_.main_thread();
  state.workers.post(
      [&state, &main_thread, lease = lifetime_.lease(), answer_id, request = std::move(request)] {
        const Result<void> result = state.bridge.dispatch(request);
        std::string answer = answer_message(answer_id, result);
        main_thread.post([lease, answer = std::move(answer)] {
          if (Bridge* bridge = Lifetime<Bridge>::find(lease)) {
            bridge->web_view_->PostWebMessageAsJson(to_wide(answer).c_str());
          }
        });
      });
}

}  // namespace kavri::shell::win32
