/*
 * Checks that asset_answer passes on what its handler returns, and that a handler that throws
 * yields status 500 with no headers and no body instead of letting the exception out.
 */
#include "shell/asset_answer.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kavri::shell {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

TEST(AssetAnswer, IsTheHandlersAnswerOrAnEmptyErrorWhenTheHandlerFails) {
  const assets::Response served = asset_answer([] {
    return assets::Response{.status = 200, .headers = {{"Content-Type", "text/html"}}, .body = {'<', 'p'}};
  });
  EXPECT_EQ(served.status, 200);
  EXPECT_EQ(served.headers, (Headers{{"Content-Type", "text/html"}}));
  EXPECT_EQ(served.body, (std::vector<std::uint8_t>{'<', 'p'}));

  // The unary plus turns each lambda into a plain function pointer, giving the list a single
  // element type. The thrown int is not a std::exception, so catching that class alone would not
  // pass.
  const auto failures = {+[]() -> assets::Response { throw std::bad_alloc(); },
                         +[]() -> assets::Response { throw std::runtime_error("store"); },
                         +[]() -> assets::Response { throw 1; }};
  for (auto* failing : failures) {
    const assets::Response failed = asset_answer(failing);
    EXPECT_EQ(failed.status, 500);
    EXPECT_TRUE(failed.headers.empty());
    EXPECT_TRUE(failed.body.empty());
  }
}

}  // namespace
}  // namespace kavri::shell
