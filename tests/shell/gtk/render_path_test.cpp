/*
 * Checks which environment settings are proposed for drawing, given whether the machine has a
 * render node and which variables are already set.
 */
#include "shell/gtk/render_path.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kavri::shell::gtk {
namespace {

// With a render node nothing is proposed. Without one, each setting is left out on its own if its
// variable is set, so GSK_RENDERER alone still yields no_dmabuf. Names are case-sensitive:
// "gsk_renderer" suppresses nothing.
TEST(RenderPathSettings, LeanWithoutARenderNodeAndTheUsersOwnSettingWins) {
  const EnvironmentSetting cairo{.name = "GSK_RENDERER", .value = "cairo"};
  const EnvironmentSetting no_dmabuf{.name = "WEBKIT_DISABLE_DMABUF_RENDERER", .value = "1"};
  const struct {
    bool has_render_node;
    // The transparent std::less<> lets contains take the string_view in is_set without building a
    // string.
    std::set<std::string, std::less<>> environment;  // the variables that are set, whatever their value
    std::vector<EnvironmentSetting> expected;
  } cases[] = {
      {true, {}, {}},
      {true, {"GSK_RENDERER"}, {}},
      {false, {}, {cairo, no_dmabuf}},
      {false, {"HOME", "GDK_BACKEND"}, {cairo, no_dmabuf}},
      {false, {"GSK_RENDERER"}, {no_dmabuf}},
      {false, {"WEBKIT_DISABLE_DMABUF_RENDERER"}, {cairo}},
      {false, {"GSK_RENDERER", "WEBKIT_DISABLE_DMABUF_RENDERER"}, {}},
      {false, {"gsk_renderer"}, {cairo, no_dmabuf}},
  };
  for (const auto& c : cases) {
    const auto is_set = [&](std::string_view name) { return c.environment.contains(name); };
    EXPECT_EQ(render_path_settings(c.has_render_node, is_set), c.expected)
        << "render node " << c.has_render_node << ", " << c.environment.size() << " variables set";
  }
}

}  // namespace
}  // namespace kavri::shell::gtk
