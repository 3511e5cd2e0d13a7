/*
 * Looks through /dev/dri for a render node and, when it finds none, adds the settings in kLean to
 * the process environment. render_path_settings makes the choice from its arguments alone, without
 * touching the machine, while choose_render_path supplies the real answers and applies the result.
 */
#include "shell/gtk/render_path.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace kavri::shell::gtk {
namespace {

constexpr EnvironmentSetting kLean[] = {
    {.name = "GSK_RENDERER", .value = "cairo"},
    {.name = "WEBKIT_DISABLE_DMABUF_RENDERER", .value = "1"},
};

bool has_render_node() {
  std::error_code error;
  // The error_code overloads keep this from throwing: a /dev/dri that is missing or cannot be read
  // ends the loop and counts as no render node.
  for (std::filesystem::directory_iterator entry("/dev/dri", error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().filename().string().starts_with("renderD")) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<EnvironmentSetting> render_path_settings(bool has_render_node,
                                                     const std::function<bool(std::string_view)>& is_set) {
  std::vector<EnvironmentSetting> settings;
  if (has_render_node) {
    return settings;
  }
  for (const EnvironmentSetting& setting : kLean) {
    if (!is_set(setting.name)) {
      settings.push_back(setting);
    }
  }
  return settings;
}

void choose_render_path() {
  const auto is_set = [](std::string_view name) { return std::getenv(std::string(name).c_str()) != nullptr; };
  for (const EnvironmentSetting& setting : render_path_settings(has_render_node(), is_set)) {
    // The final 0 tells setenv not to overwrite, in line with the is_set check.
    setenv(std::string(setting.name).c_str(), std::string(setting.value).c_str(), 0);
  }
}

}  // namespace kavri::shell::gtk
