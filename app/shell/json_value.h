// A JSON value as a page message carries it: what the bridge's reader makes of a command's payload.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace kavri {

struct JsonValue;
using JsonArray = std::vector<JsonValue>;
using JsonObject = std::map<std::string, JsonValue, std::less<>>;

struct JsonValue {
  std::variant<std::nullptr_t, bool, double, std::string, JsonArray, JsonObject> value;

  friend bool operator==(const JsonValue&, const JsonValue&) = default;
};

}  // namespace kavri
