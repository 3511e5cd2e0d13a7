// How the window draws, chosen once at start-up from what the machine has. Where there is a GPU, GTK and
// the web engine keep their own choice. Where there is none (no render node), their GL paths would run
// on software GL, which costs far more memory than it gives back; there GTK draws with cairo and the
// web engine's DMABUF renderer stays off. A variable the user has set in the environment is left as it
// is, whatever the machine.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

namespace kavri::shell::gtk {

struct EnvironmentSetting {
  std::string_view name;
  std::string_view value;
  friend bool operator==(const EnvironmentSetting&, const EnvironmentSetting&) = default;
};

// The variables to set; is_set tells whether the environment already has a variable, whatever its value.
std::vector<EnvironmentSetting> render_path_settings(bool has_render_node,
                                                     const std::function<bool(std::string_view)>& is_set);

// Looks for a render node and sets what render_path_settings asks for. Runs before GTK and the web
// engine start, while the main thread is the only one.
void choose_render_path();

}  // namespace kavri::shell::gtk
