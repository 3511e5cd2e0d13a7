// Everything the program knows about itself, fixed when it is built and carried in one value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "context/app_config.h"
#include "context/asset_store.h"
#include "context/package_details.h"
#include "context/permissions.h"
#include "context/window_icon.h"

namespace kavri {

// How pages' command requests reach the shell: straight to the command bridge, or through an isolation
// frame.
enum class IpcPattern : std::uint8_t { kDirect, kIsolated };

struct AppContext {
  AppConfig config;
  AssetStore assets;
  std::optional<IconImage> default_window_icon;
  PackageDetails package;
  IpcPattern ipc_pattern = IpcPattern::kDirect;
  Permissions permissions;
  std::optional<std::vector<std::string>> global_api_scripts;  // absent: pages get no global API object
};

// Builds the context around the built-in files. Called once, on the context-creation thread; a version
// that does not parse ends the program there.
AppContext build_app_context(AssetStore assets);

}  // namespace kavri
