// The hand-off facility: the link interceptor, which asks the command bridge for the hand-off.
#include <string>

#include "src/hand_off.h"

namespace kavri {
namespace {

// Catches, on the window, clicks on links meant for a new window and asks for the hand-off instead. No
// page is granted the command, so the click stays cancelled and opens nothing; the script does not wait
// for the refusal.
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

}  // namespace

Result<void> SystemHandOff::hand_off_url(std::string url) { return kavri::hand_off_url(url); }

shell::Facility hand_off_facility() { return {.init_script = kLinkInterceptor}; }

}  // namespace kavri
