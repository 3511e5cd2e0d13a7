#include "shell/page_bridge_script.h"

namespace kavri::shell {
namespace {

// Runs at the start of every document, before the page's own scripts, so the entry point it defines
// cannot be replaced. Anything that is not an answer to a request of this document is dropped, since
// the page can make such events itself. A payload that JSON cannot carry (a cycle, a BigInt) rejects
// the request before anything is sent.
constexpr std::string_view kBefore = R"js(((connect) => {
  const pending = new Map();
  let last = 0;
  const send = connect((text) => {
    if (typeof text !== "string") return;
    let answer;
    try { answer = JSON.parse(text); } catch (error) { return; }
    if (!answer || typeof answer !== "object" || answer.kavri !== 1) return;
    const waiting = pending.get(answer.id);
    if (!waiting) return;
    pending.delete(answer.id);
    if (answer.ok) waiting.resolve(answer.value);
    else waiting.reject(answer.error);
  });
  if (typeof send !== "function") return;
  const invoke = (command, payload) => new Promise((resolve, reject) => {
    const id = ++last;
    const text = JSON.stringify({ id, command: String(command), payload: payload === undefined ? null : payload });
    pending.set(id, { resolve, reject });
    send(text);
  });
  Object.defineProperty(window, "__KAVRI__", { value: Object.freeze({ invoke }) });
})()js";
constexpr std::string_view kAfter = ");";

}  // namespace

std::string page_bridge_script(std::string_view transport) {
  std::string script;
  script.reserve(kBefore.size() + transport.size() + kAfter.size());
  script.append(kBefore).append(transport).append(kAfter);
  return script;
}

}  // namespace kavri::shell
