/*
 * Checks the test a label must pass before a new window may take it: allowed characters, and not
 * already in use.
 */
#include "shell/window_label.h"

#include <gtest/gtest.h>

namespace kavri::shell {
namespace {

// Letters, digits and the marks - / : _ pass; an empty label, a space, a dot or a non-ASCII letter
// does not. "a.b" is also taken yet reports an invalid label, so the characters are judged first.
TEST(CheckNewWindowLabel, TakesOnlyFreeLabelsOfTheAllowedCharacters) {
  const struct {
    const char* label;
    bool taken;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {"main", false, nullptr},
      {"Main-2/a:b_c", false, nullptr},
      {"main", true, "a window labelled \"main\" already exists"},
      {"", false, "invalid window label \"\""},
      {"two words", false, "invalid window label \"two words\""},
      {"caf\xC3\xA9", false, "invalid window label \"caf\xC3\xA9\""},
      {"a.b", true, "invalid window label \"a.b\""},
  };
  for (const auto& c : cases) {
    const Result<void> result = check_new_window_label(c.label, c.taken);
    if (c.error == nullptr) {
      EXPECT_TRUE(result.ok()) << c.label;
    } else {
      // Stops here on an accepted label, so error() is not read from a result that has none.
      ASSERT_FALSE(result.ok()) << c.label;
      EXPECT_EQ(result.error().message, c.error);
    }
  }
}

}  // namespace
}  // namespace kavri::shell
