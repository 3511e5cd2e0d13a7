// A JSON value as the context carries it: facility settings and permission scope entries. Built in code,
// never parsed, so it needs no more than the data and equality.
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
