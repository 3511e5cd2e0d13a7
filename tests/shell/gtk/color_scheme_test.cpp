#include "shell/gtk/color_scheme.h"

#include <gtest/gtest.h>

namespace kavri::shell::gtk {
namespace {

TEST(DesktopPrefersDark, ReadsThePortalsValue) {
  const struct {
    std::uint32_t value;
    std::optional<bool> dark;
  } cases[] = {
      {0, std::nullopt},  // no preference
      {1, true},
      {2, false},
      {3, std::nullopt},  // a value of a later portal
      {0xffffffff, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(desktop_prefers_dark(c.value), c.dark) << c.value;
  }
}

}  // namespace
}  // namespace kavri::shell::gtk
