#include "shell/command_bridge.h"

#include <gtest/gtest.h>

#include <string>

#include "build_settings.h"

namespace kavri::shell {
namespace {

// No page, local or remote, may run a native command: a command that a default set would allow, the
// link interceptor's hand-off and a command that does not exist are all refused alike, with the text
// that pages see.
TEST(CommandBridge, RefusesEveryRequestFromEveryOrigin) {
  const std::string gateway = "https://checkout." + std::string(settings::kGatewayDomainA);
  const CommandRequest requests[] = {
      {"system-browser|open_url", std::string(settings::kAssetOrigin)},
      {"system-browser|open_url", std::string(settings::kServiceOrigin)},
      {"window|inner_size", std::string(settings::kAssetOrigin)},
      {"app|version", gateway},
      {"no-such-command", std::string(settings::kServiceOrigin)},
      {"", ""},
  };
  const CommandBridge bridge;
  for (const CommandRequest& request : requests) {
    SCOPED_TRACE(request.command + " from " + request.origin);
    const Result<void> answer = bridge.dispatch(request);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().message, "Command " + request.command + " not allowed by ACL");
  }
}

}  // namespace
}  // namespace kavri::shell
