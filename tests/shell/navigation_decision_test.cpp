#include "shell/navigation_decision.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace kavri::shell {
namespace {

// The handler sees the parsed URL, and the observer's href is the URL's own serialisation, not the
// engine's text; what does not parse never reaches the handler.
TEST(Decide, RefusesWhatDoesNotParseAndOtherwiseAsksTheHandler) {
  const struct {
    const char* uri;
    bool handler_allows;
    Verdict verdict;
    const char* href;
    const char* handler_saw;  // nullptr: not asked
  } cases[] = {
      {"HTTPS://Example.COM/a/../b", true, Verdict::kAllow, "https://example.com/b", "https://example.com/b"},
      {"https://example.com/", false, Verdict::kRefuse, "https://example.com/", "https://example.com/"},
      {"mailto:someone@example.com", false, Verdict::kRefuse, "mailto:someone@example.com",
       "mailto:someone@example.com"},
      {"https://exa mple.com/", true, Verdict::kRefuse, "https://exa mple.com/", nullptr},
      {"no scheme at all", true, Verdict::kRefuse, "no scheme at all", nullptr},
      {"", true, Verdict::kRefuse, "", nullptr},
  };
  for (const auto& c : cases) {
    std::vector<std::string> seen;
    const NavigationDecision decision = decide(c.uri, [&](const url::Url& target) {
      seen.emplace_back(target.href());
      return c.handler_allows;
    });
    EXPECT_EQ(decision.verdict, c.verdict) << c.uri;
    EXPECT_EQ(decision.href, c.href) << c.uri;
    EXPECT_EQ(seen,
              c.handler_saw == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.handler_saw})
        << c.uri;
  }
}

TEST(Decide, WithoutAHandlerAllowsWhatParsesOnly) {
  EXPECT_EQ(decide("https://anywhere.example/", nullptr).verdict, Verdict::kAllow);
  EXPECT_EQ(decide("https://exa mple.com/", nullptr).verdict, Verdict::kRefuse);
}

// The gate that asked turns a failure into a refusal; decide does not make one up.
TEST(Decide, LetsTheHandlersFailureOut) {
  EXPECT_THROW(decide("https://example.com/", [](const url::Url&) -> bool { throw std::runtime_error("x"); }),
               std::runtime_error);
}

}  // namespace
}  // namespace kavri::shell
