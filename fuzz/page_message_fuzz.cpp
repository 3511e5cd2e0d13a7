// Reads arbitrary bytes as a page message and holds the reader against the JSON library's own document
// parser: a message is taken exactly when the text parses, fits the limits and is an object with a
// whole-number id a script holds exactly and a text command, and then with the same values. Every answer
// to a taken message reads back with its id and its error text.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "shell/page_message.h"

namespace {

using kavri::JsonValue;
using nlohmann::json;

void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s:\n  %.*s\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

std::size_t depth(const json& value) {
  std::size_t deepest = 0;
  if (value.is_structured()) {
    for (const json& item : value) {
      deepest = std::max(deepest, depth(item));
    }
    return deepest + 1;
  }
  return 0;
}

JsonValue to_value(const json& value) {
  switch (value.type()) {
    case json::value_t::boolean:
      return {value.get<bool>()};
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      return {value.get<double>()};
    case json::value_t::string:
      return {value.get<std::string>()};
    case json::value_t::array: {
      kavri::JsonArray items;
      for (const json& item : value) {
        items.push_back(to_value(item));
      }
      return {std::move(items)};
    }
    case json::value_t::object: {
      kavri::JsonObject members;
      for (const auto& [name, member] : value.items()) {
        members.emplace(name, to_value(member));
      }
      return {std::move(members)};
    }
    default:
      return {nullptr};
  }
}

bool takes(const json& document, std::size_t size) {
  if (size > kavri::shell::kMaxPageMessageSize || document.is_discarded() || !document.is_object() ||
      depth(document) > kavri::shell::kMaxPageMessageDepth) {
    return false;
  }
  const auto id = document.find("id");
  const auto command = document.find("command");
  if (id == document.end() || command == document.end() || !id->is_number() || !command->is_string()) {
    return false;
  }
  const auto number = id->get<double>();
  return std::fabs(number) <= 9007199254740991.0 && std::trunc(number) == number;
}

}  // namespace

// libFuzzer calls this name.
// NOLINTNEXTLINE(readability-identifier-naming)
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<kavri::shell::PageMessage> message = kavri::shell::parse_page_message(text);
  const json document = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (message.has_value() != takes(document, size)) {
    fail(message ? "taken, but the library refuses it" : "refused, but the library takes it", text);
  }
  if (!message) {
    return 0;
  }
  const auto payload = document.find("payload");
  if (message->id != static_cast<std::int64_t>(document["id"].get<double>()) ||
      message->command != document["command"].get<std::string>() ||
      message->payload != (payload == document.end() ? JsonValue{nullptr} : to_value(*payload))) {
    fail("read other values than the library", text);
  }
  const json answer = json::parse(kavri::shell::answer_message(message->id, kavri::Error{message->command}),
                                  nullptr, /*allow_exceptions=*/false);
  if (answer.is_discarded() || answer["id"] != message->id || answer["error"] != message->command) {
    fail("the answer does not read back", text);
  }
  return 0;
}
