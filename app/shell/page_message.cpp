#include "shell/page_message.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>
#include <variant>
#include <vector>

namespace kavri::shell {
namespace {

using Json = nlohmann::json;

// The largest whole number that a script's numbers hold exactly, so an id comes back as the page sent it.
constexpr double kMaxExactId = 9007199254740991.0;

// Builds the value straight from the parser's events, which lets a document that nests too deep stop
// the parse at the first container too many: nothing of it is ever held.
class ValueBuilder {
 public:
  // The events, by the names the parser calls.
  bool null() { return put(JsonValue{nullptr}); }
  bool boolean(bool value) { return put(JsonValue{value}); }
  bool number_integer(Json::number_integer_t value) { return put(JsonValue{static_cast<double>(value)}); }
  bool number_unsigned(Json::number_unsigned_t value) { return put(JsonValue{static_cast<double>(value)}); }
  bool number_float(Json::number_float_t value, const Json::string_t& /*text*/) {
    return put(JsonValue{value});
  }
  bool string(Json::string_t& value) { return put(JsonValue{std::move(value)}); }
  bool binary(Json::binary_t& /*value*/) { return false; }  // never in JSON text
  bool start_object(std::size_t /*elements*/) { return open(JsonValue{JsonObject{}}); }
  bool key(Json::string_t& name) {
    open_.back().key = std::move(name);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t /*elements*/) { return open(JsonValue{JsonArray{}}); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                   const nlohmann::detail::exception& /*error*/) {
    return false;
  }

  std::optional<JsonValue> take() { return std::move(root_); }

 private:
  struct Open {
    JsonValue container;
    std::string key;  // of an object's member whose value comes next
  };

  bool open(JsonValue container) {
    if (open_.size() >= kMaxPageMessageDepth) {
      return false;
    }
    open_.push_back(Open{std::move(container), {}});
    return true;
  }
  bool close() {
    JsonValue done = std::move(open_.back().container);
    open_.pop_back();
    return put(std::move(done));
  }
  bool put(JsonValue value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return true;
    }
    Open& top = open_.back();
    if (auto* items = std::get_if<JsonArray>(&top.container.value)) {
      items->push_back(std::move(value));
    } else {
      // A repeated name keeps its last value, as a script's JSON.parse does.
      std::get<JsonObject>(top.container.value).insert_or_assign(std::move(top.key), std::move(value));
    }
    return true;
  }

  std::vector<Open> open_;
  std::optional<JsonValue> root_;
};

}  // namespace

std::optional<PageMessage> parse_page_message(std::string_view text) {
  if (text.size() > kMaxPageMessageSize) {
    return std::nullopt;
  }
  ValueBuilder builder;
  if (!Json::sax_parse(text, &builder)) {
    return std::nullopt;
  }
  std::optional<JsonValue> message = builder.take();
  auto* members = message ? std::get_if<JsonObject>(&message->value) : nullptr;
  if (members == nullptr) {
    return std::nullopt;
  }
  const auto id = members->find("id");
  const auto command = members->find("command");
  if (id == members->end() || command == members->end()) {
    return std::nullopt;
  }
  const double* number = std::get_if<double>(&id->second.value);
  auto* name = std::get_if<std::string>(&command->second.value);
  if (number == nullptr || name == nullptr || !(std::fabs(*number) <= kMaxExactId) ||
      std::trunc(*number) != *number) {
    return std::nullopt;
  }
  PageMessage parsed{
      .id = static_cast<std::int64_t>(*number), .command = std::move(*name), .payload = {nullptr}};
  if (const auto payload = members->find("payload"); payload != members->end()) {
    parsed.payload = std::move(payload->second);
  }
  return parsed;
}

std::string answer_message(std::int64_t id, const Result<void>& result) {
  nlohmann::ordered_json answer{{"kavri", 1}, {"id", id}, {"ok", result.ok()}};
  if (result.ok()) {
    answer["value"] = nullptr;
  } else {
    answer["error"] = result.error().message;
  }
  // Text that is not UTF-8 cannot be written as JSON: it goes with replacement characters rather than
  // leaving the page without an answer.
  return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace kavri::shell
