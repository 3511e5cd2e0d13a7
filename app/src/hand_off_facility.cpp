// The hand-off facility: the hand-off command, and the link interceptor that asks for it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/permissions.h"
#include "src/hand_off.h"

namespace kavri {
namespace {

// Catches, on the window, clicks on links meant for a new window and asks for the hand-off instead. It
// does not wait for the answer: a refused request simply leaves the click cancelled.
constexpr char kLinkInterceptor[] = R"js((() => {
  const protocols = ["http:", "https:", "mailto:", "tel:"];
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.composedPath().find(
      (node) => typeof node.nodeName === "string" && node.nodeName.toUpperCase() === "A");
    if (!link || !link.href) return;
    if (!(link.target === "_blank" || event.ctrlKey || event.shiftKey)) return;
    let url;
    try { url = new URL(link.href); } catch (e) { return; }
    if (!protocols.includes(url.protocol)) return;
    event.preventDefault();
    window.__KAVRI__.invoke("system-browser|open_url", { url: url.href }).catch(() => {});
  });
})();)js";

const std::string* string_member(const JsonValue& object, std::string_view name) {
  const auto* members = std::get_if<JsonObject>(&object.value);
  if (members == nullptr) {
    return nullptr;
  }
  for (const auto& [key, value] : *members) {
    if (key == name) {
      return std::get_if<std::string>(&value.value);
    }
  }
  return nullptr;
}

bool in_scope(const std::vector<JsonValue>& entries, std::string_view url) {
  for (const JsonValue& entry : entries) {
    if (const std::string* pattern = string_member(entry, "url");
        pattern != nullptr && matches_pattern(*pattern, url)) {
      return true;
    }
  }
  return false;
}

Result<void> open_url(const shell::CommandRequest& request, const shell::CommandScope& scope) {
  const std::string* url = string_member(request.payload, "url");
  if (url == nullptr) {
    return Error{"invalid request: \"url\" must be text"};
  }
  if (in_scope(scope.deny, *url) || !in_scope(scope.allow, *url)) {
    return Error{"not allowed to open the URL " + *url};
  }
  const std::string* with = string_member(request.payload, "with");
  return hand_off_url(*url, with == nullptr ? std::nullopt : std::optional<std::string>(*with));
}

}  // namespace

Result<void> SystemHandOff::hand_off_url(std::string url) { return kavri::hand_off_url(url, std::nullopt); }

shell::Facility hand_off_facility() {
  return {
      .name = std::string(kSystemBrowserGroup),
      .init_script = kLinkInterceptor,
      .commands = {{.name = "open_url", .run = open_url}},
  };
}

}  // namespace kavri
