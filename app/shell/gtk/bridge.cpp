#include "shell/gtk/bridge.h"

#include <cstdint>
#include <memory>
#include <utility>

#include "shell/gtk/engine.h"
#include "shell/gtk/main_thread.h"
#include "shell/gtk/test_hooks.h"

namespace kavri::shell::gtk {
namespace {

// The page-side entry point, in the page's own world. It only passes text to the bridge script and
// back, so nothing the page does to its own objects reaches the shell.
constexpr char kEntryScript[] = R"js((() => {
  const pending = new Map();
  let last = 0;
  window.addEventListener("kavri:answer", (event) => {
    if (typeof event.detail !== "string") return;
    const answer = JSON.parse(event.detail);
    const waiting = pending.get(answer.id);
    if (!waiting) return;
    pending.delete(answer.id);
    if (answer.ok) waiting.resolve(answer.value);
    else waiting.reject(answer.error);
  });
  const invoke = (command, payload) => new Promise((resolve, reject) => {
    const id = ++last;
    const detail = JSON.stringify({ id, command: String(command), payload: payload === undefined ? null : payload });
    pending.set(id, { resolve, reject });
    window.dispatchEvent(new CustomEvent("kavri:invoke", { detail }));
  });
  Object.defineProperty(window, "__KAVRI__", { value: Object.freeze({ invoke }) });
})();)js";

// The bridge script, in the isolated world: the only code that can reach the message handler. The
// origin it sends is its own document's (self.origin), read in a world the page cannot touch; the
// address's origin would credit a sandboxed frame with its host, and a srcdoc frame with nobody.
constexpr char kBridgeScript[] = R"js((() => {
  const handler = window.webkit.messageHandlers.kavri;
  window.addEventListener("kavri:invoke", (event) => {
    if (typeof event.detail !== "string") return;
    let request;
    try { request = JSON.parse(event.detail); } catch (e) { return; }
    const answer = (result) => window.dispatchEvent(
      new CustomEvent("kavri:answer", { detail: JSON.stringify({ id: request.id, ...result }) }));
    handler.postMessage({ command: String(request.command), payload: request.payload, origin: self.origin })
      .then((value) => answer({ ok: true, value }),
            (error) => answer({ ok: false, error: String(error && error.message !== undefined ? error.message : error) }));
  });
})();)js";

constexpr char kHandlerName[] = "kavri";

using GText = std::unique_ptr<char, GFreeDeleter>;
using Reply =
    RefPtr<WebKitScriptMessageReply, webkit_script_message_reply_ref, webkit_script_message_reply_unref>;

GObjectPtr<JSCValue> property(JSCValue* object, const char* name) {
  return GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property(object, name));
}

std::string text_of(JSCValue* value) {
  if (!jsc_value_is_string(value)) {
    return {};
  }
  const GText text(jsc_value_to_string(value));
  return text ? std::string(text.get()) : std::string();
}

// A payload deeper than this is cut off at null, so a hostile page cannot exhaust the stack.
constexpr int kMaxDepth = 32;

JsonValue to_json(JSCValue* value, int depth) {
  if (depth > kMaxDepth || jsc_value_is_null(value) || jsc_value_is_undefined(value)) {
    return {nullptr};
  }
  if (jsc_value_is_boolean(value)) {
    return {jsc_value_to_boolean(value) != FALSE};
  }
  if (jsc_value_is_number(value)) {
    return {jsc_value_to_double(value)};
  }
  if (jsc_value_is_string(value)) {
    return {text_of(value)};
  }
  if (jsc_value_is_array(value)) {
    JsonArray items;
    const auto length = property(value, "length");
    const std::int32_t count = jsc_value_to_int32(length.get());
    for (std::int32_t i = 0; i < count; ++i) {
      const auto item = GObjectPtr<JSCValue>::adopt(jsc_value_object_get_property_at_index(value, i));
      items.push_back(to_json(item.get(), depth + 1));
    }
    return {std::move(items)};
  }
  if (jsc_value_is_object(value)) {
    JsonObject members;
    char** names = jsc_value_object_enumerate_properties(value);
    for (char** name = names; name != nullptr && *name != nullptr; ++name) {
      const auto member = property(value, *name);
      members.emplace(*name, to_json(member.get(), depth + 1));
    }
    g_strfreev(names);
    return {std::move(members)};
  }
  return {nullptr};
}

}  // namespace

Bridge::Bridge(App::State& state, std::string label)
    : state_(state),
      label_(std::move(label)),
      content_(GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new())) {
  const auto add = [this](WebKitUserScript* script) {
    webkit_user_content_manager_add_script(content_.get(), script);
    webkit_user_script_unref(script);
  };
  add(webkit_user_script_new(kEntryScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  add(webkit_user_script_new_for_world(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr,
                                       nullptr));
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

// Every request goes to the workers, where the permission check comes before anything else; the answer
// comes back to the main thread, which alone may touch the reply.
gboolean Bridge::on_message(WebKitUserContentManager* /*manager*/, JSCValue* message,
                            WebKitScriptMessageReply* reply, gpointer self) noexcept {
  auto* bridge = static_cast<Bridge*>(self);
  if (!jsc_value_is_object(message)) {
    return FALSE;
  }
  CommandRequest request{
      .command = text_of(property(message, "command").get()),
      .payload = to_json(property(message, "payload").get(), 0),
      .window_label = bridge->label_,
      .origin = text_of(property(message, "origin").get()),
  };
  WebKitScriptMessageReply* pending = Reply::retain(reply).release();
  JSCContext* context = GObjectPtr<JSCContext>::retain(jsc_value_get_context(message)).release();
  const CommandBridge* commands = &bridge->state_.bridge;
  bridge->state_.workers.post([commands, request = std::move(request), pending, context]() mutable {
    Result<void> result = commands->dispatch(request);
    post_to_main([key = std::move(request.command), origin = std::move(request.origin),
                  result = std::move(result), pending, context] {
      const Reply answer = Reply::adopt(pending);
      const auto js = GObjectPtr<JSCContext>::adopt(context);
      test_hooks::command(key, origin, !result.ok());
      if (result.ok()) {
        const auto null = GObjectPtr<JSCValue>::adopt(jsc_value_new_null(js.get()));
        webkit_script_message_reply_return_value(answer.get(), null.get());
      } else {
        webkit_script_message_reply_return_error_message(answer.get(), result.error().message.c_str());
      }
    });
  });
  return TRUE;
}

}  // namespace kavri::shell::gtk
