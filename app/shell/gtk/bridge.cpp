#include "shell/gtk/bridge.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "shell/gtk/language_tags.h"
#include "shell/gtk/languages.h"
#include "shell/page_bridge_script.h"
#include "shell/page_message.h"

namespace kavri::shell::gtk {
namespace {

// The isolated script world of the command bridge: pages cannot run code in it.
constexpr char kBridgeWorld[] = "kavri-bridge";

// The entry point's transport, in the page's own world. It only passes text to the bridge script and
// back as events, so nothing the page does to its own objects reaches the shell.
constexpr char kTransport[] = R"js((receive) => {
  window.addEventListener("kavri:answer", (event) => receive(event.detail));
  return (text) => window.dispatchEvent(new CustomEvent("kavri:invoke", { detail: text }));
})js";

// The engine holds a page's window.print() back until none of the page's requests is open, which with
// a long-polling page is never; in the top frame, the page's own world, it asks the shell at once
// instead.
constexpr char kPrintRequest[] = R"js((() => {
  window.print = function print() { window.dispatchEvent(new Event("kavri:print")); };
})();)js";

// The bridge script, in the isolated world: the only code that can reach the message handler. It
// passes the page's text on unread, with the origin of its own document (self.origin), read in a world
// the page cannot touch; the address's origin would credit a sandboxed frame with its host, and a
// srcdoc frame with nobody. A message that the shell does not take gets no answer. The top frame's
// print request goes the same way.
constexpr char kBridgeScript[] = R"js((() => {
  const handler = window.webkit.messageHandlers.kavri;
  window.addEventListener("kavri:invoke", (event) => {
    if (typeof event.detail !== "string") return;
    handler.postMessage({ message: event.detail, origin: self.origin }).then((answer) => {
      if (typeof answer === "string") window.dispatchEvent(new CustomEvent("kavri:answer", { detail: answer }));
    }, () => {});
  });
  if (window === window.top) {
    window.addEventListener("kavri:print", () => { handler.postMessage({ print: true }).catch(() => {}); });
  }
})();)js";

constexpr char kHandlerName[] = "kavri";

using GText = std::unique_ptr<char, GFreeDeleter>;

GObjectPtr<JSCValue> property(JSCValue* object, const char* name) {
  return GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(object, name));
}

// The text of a string value, unless it is longer than any page message may be: a string of more
// UTF-16 units than the limit has at least as many bytes, and is not copied out of the page's engine.
std::optional<std::string> bounded_text(JSCValue* value) {
  if (!jsc_value_is_string(value)) {
    return std::nullopt;
  }
  const auto length = property(value, "length");
  if (jsc_value_to_double(length.get()) > static_cast<double>(kMaxPageMessageSize)) {
    return std::nullopt;
  }
  const GText text(jsc_value_to_string(value));
  return text ? std::optional<std::string>(text.get()) : std::nullopt;
}

}  // namespace

Bridge::Bridge(App::State& state, EngineObserver& observer, std::function<void()> print)
    : state_(state),
      observer_(observer),
      print_(std::move(print)),
      content_(GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new())) {
  const auto add = [this](WebKitUserScript* script) {
    webkit_user_content_manager_add_script(content_.get(), script);
    webkit_user_script_unref(script);
  };
  add(webkit_user_script_new(page_bridge_script(kTransport).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  add(webkit_user_script_new(kPrintRequest, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  add(webkit_user_script_new_for_world(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr,
                                       nullptr));
  add(webkit_user_script_new(languages_script(user_language_tags()).c_str(),
                             WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  for (const Facility& facility : state_.facilities) {
    if (!facility.init_script.empty()) {
      add(webkit_user_script_new(facility.init_script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    }
  }
  webkit_user_content_manager_register_script_message_handler_with_reply(content_.get(), kHandlerName,
                                                                         kBridgeWorld);
  message_signal_.emplace(content_.get(), "script-message-with-reply-received::kavri", G_CALLBACK(on_message),
                          this);
}

// The page's text is read with the engine-neutral reader, whose size and depth limits hold for every
// engine. The command bridge's answer is the same refusal for every request, so it is given at once,
// without a round trip through the workers.
gboolean Bridge::on_message(WebKitUserContentManager* /*manager*/, JSCValue* message,
                            WebKitScriptMessageReply* reply, gpointer self) noexcept {
  try {
    static_cast<Bridge*>(self)->take(message, reply);
  } catch (...) {
    webkit_script_message_reply_return_error_message(reply, "refused");
  }
  return TRUE;
}

void Bridge::take(JSCValue* message, WebKitScriptMessageReply* reply) {
  if (jsc_value_is_object(message) && jsc_value_object_has_property(message, "print")) {
    print_();
    const auto none = GObjectPtr<JSCValue>::adopt(jsc_value_new_null(jsc_value_get_context(message)));
    webkit_script_message_reply_return_value(reply, none.get());
    return;
  }
  const std::optional<std::string> text =
      jsc_value_is_object(message) ? bounded_text(property(message, "message").get()) : std::nullopt;
  std::optional<PageMessage> read = text ? parse_page_message(*text) : std::nullopt;
  const std::optional<std::string> origin =
      jsc_value_is_object(message) ? bounded_text(property(message, "origin").get()) : std::nullopt;
  if (!read || !origin) {
    webkit_script_message_reply_return_error_message(reply, "not a page message");
    return;
  }
  const CommandRequest request{.command = std::move(read->command), .origin = *origin};
  const Result<void> result = state_.bridge.dispatch(request);
  const std::string answer = answer_message(read->id, result);
  observer_.command(request.command, request.origin, !result.ok());
  const auto value =
      GObjectPtr<JSCValue>::adopt(jsc_value_new_string(jsc_value_get_context(message), answer.c_str()));
  webkit_script_message_reply_return_value(reply, value.get());
}

}  // namespace kavri::shell::gtk
