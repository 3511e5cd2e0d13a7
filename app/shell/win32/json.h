// JSON text to and from the page: WebView2 hands web messages over as JSON text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "context/json_value.h"

namespace kavri::shell::win32 {

// RFC 8259 text to a value; absent when it is not JSON. Nesting deeper than 32 is refused, so that a
// hostile page cannot exhaust the stack.
std::optional<JsonValue> parse_json(std::string_view text);

// A JSON string literal, quotes included.
std::string json_string(std::string_view text);

}  // namespace kavri::shell::win32
