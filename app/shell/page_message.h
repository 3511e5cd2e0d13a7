// The command bridge's messages as the page and the shell exchange them, in JSON text. The page sends
// {"id": <number>, "command": <text>, "payload": <any>} and gets back
// {"kavri": 1, "id": <the same number>, "ok": true, "value": null} or {..., "ok": false, "error": <text>}.
// Engine-neutral: it reads and writes text, and knows nothing of how an engine carries it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/json_value.h"

namespace kavri::shell {

// Any page can send messages, so what one may cost is bounded: the text's size in bytes, and how many
// arrays and objects may nest, the message itself included.
inline constexpr std::size_t kMaxPageMessageSize = std::size_t{1} << 20;
inline constexpr std::size_t kMaxPageMessageDepth = 32;

// The part of a command request that the page names; window and origin come from the engine.
struct PageMessage {
  std::int64_t id = 0;
  std::string command;
  JsonValue payload;  // null when the message has none
};

// Absent when the text is not JSON, is too large or too deep, or is not an object with a numeric id
// that is a whole number a script can hold exactly and a text command. Other members are ignored.
std::optional<PageMessage> parse_page_message(std::string_view text);

// The answer to the message `id`: its value (always null) or its error text.
std::string answer_message(std::int64_t id, const Result<void>& result);

}  // namespace kavri::shell
