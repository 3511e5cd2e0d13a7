#include "shell/page_message.h"

#include <gtest/gtest.h>

#include <string>

namespace kavri::shell {
namespace {

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

JsonValue nested_value(std::size_t depth) {
  JsonValue value{JsonArray{}};
  for (std::size_t i = 1; i < depth; ++i) {
    value = JsonValue{JsonArray{std::move(value)}};
  }
  return value;
}

TEST(ParsePageMessage, ReadsIdCommandAndPayload) {
  const struct {
    std::string text;
    std::int64_t id;
    const char* command;
    JsonValue payload;
  } cases[] = {
      {R"({"id":1,"command":"plugin:opener|open_url","payload":{"url":"https://example.com/"}})",
       1,
       "plugin:opener|open_url",
       {JsonObject{{"url", {std::string("https://example.com/")}}}}},
      {R"({"id":7,"command":"x"})", 7, "x", {nullptr}},
      {R"( { "payload" : [1, -2.5e3, true, false, null, "\u00e9\ud83d\ude00"] , "command":"", "id":0 } )",
       0,
       "",
       {JsonArray{{1.0}, {-2500.0}, {true}, {false}, {nullptr}, {std::string("\xC3\xA9\xF0\x9F\x98\x80")}}}},
      // Numbers as a script writes them: an exponent, a trailing fraction of zero, the largest exact one.
      {R"({"id":1e3,"command":"x"})", 1000, "x", {nullptr}},
      {R"({"id":-4.0,"command":"x"})", -4, "x", {nullptr}},
      {R"({"id":9007199254740991,"command":"x"})", 9007199254740991, "x", {nullptr}},
      // The body's other members change nothing; a repeated name keeps its last value.
      {R"({"id":2,"command":"a","origin":"https://books.example.com","command":"b"})", 2, "b", {nullptr}},
      {R"({"id":3,"command":"x","payload":{"k":1,"k":2}})", 3, "x", {JsonObject{{"k", {2.0}}}}},
      // The whole message may nest 32 deep: the payload 31 below it.
      {R"({"id":4,"command":"x","payload":)" + nested(31) + "}", 4, "x", nested_value(31)},
  };
  for (const auto& c : cases) {
    const auto message = parse_page_message(c.text);
    ASSERT_TRUE(message) << c.text;
    EXPECT_EQ(message->id, c.id) << c.text;
    EXPECT_EQ(message->command, c.command) << c.text;
    EXPECT_EQ(message->payload, c.payload) << c.text;
  }
}

TEST(ParsePageMessage, RefusesMalformedOversizedTooDeepAndWronglyTypedMessages) {
  const std::string padded_at_limit =
      R"({"id":1,"command":"x"})" + std::string(kMaxPageMessageSize - 22, ' ');
  ASSERT_EQ(padded_at_limit.size(), kMaxPageMessageSize);
  ASSERT_TRUE(parse_page_message(padded_at_limit));

  const std::string cases[] = {
      "",
      "null",
      R"([1,"x"])",
      R"("{\"id\":1,\"command\":\"x\"}")",
      R"({"id":1,"command":"x")",
      R"({"id":1,"command":"x"} {})",
      R"({"id":1,"command":"x",})",
      R"({'id':1,"command":"x"})",
      R"({"id":1,"command":"x","payload":NaN})",
      R"({"id":1,"command":"x"} // a comment)",
      // Text that is not UTF-8, a lone surrogate, a raw control character.
      "{\"id\":1,\"command\":\"\xC3\x28\"}",
      R"({"id":1,"command":"\ud800"})",
      "{\"id\":1,\"command\":\"a\nb\"}",
      // Missing or wrongly typed members.
      R"({"command":"x"})",
      R"({"id":1})",
      R"({"id":"1","command":"x"})",
      R"({"id":null,"command":"x"})",
      R"({"id":[1],"command":"x"})",
      R"({"id":1,"command":7})",
      R"({"id":1,"command":null})",
      R"({"id":1,"command":["x"]})",
      // An id that is no whole number, or one past what a script holds exactly.
      R"({"id":1.5,"command":"x"})",
      R"({"id":9007199254740992,"command":"x"})",
      R"({"id":-9007199254740992,"command":"x"})",
      R"({"id":1e400,"command":"x"})",
      // Too deep by one, and far too deep; one byte too many.
      R"({"id":4,"command":"x","payload":)" + nested(32) + "}",
      R"({"id":4,"command":"x","payload":)" + nested(100000) + "}",
      padded_at_limit + " ",
  };
  for (const auto& text : cases) {
    EXPECT_FALSE(parse_page_message(text)) << text.substr(0, 80);
  }
}

TEST(AnswerMessage, WritesTheAnswerThatTheEntryScriptReads) {
  EXPECT_EQ(answer_message(5, {}), R"({"kavri":1,"id":5,"ok":true,"value":null})");
  EXPECT_EQ(answer_message(9007199254740991, Error{R"(Command a"b\c not allowed by ACL)"}),
            R"({"kavri":1,"id":9007199254740991,"ok":false,"error":"Command a\"b\\c not allowed by ACL"})");
  EXPECT_EQ(answer_message(-1, Error{"\x01\n\xC3\xA9\xFF"}),
            "{\"kavri\":1,\"id\":-1,\"ok\":false,\"error\":\"\\u0001\\n\xC3\xA9\xEF\xBF\xBD\"}");
}

}  // namespace
}  // namespace kavri::shell
