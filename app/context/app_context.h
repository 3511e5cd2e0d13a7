// Everything the program knows about itself, fixed when it is built and carried in one value.
#pragma once

#include <optional>

#include "context/app_config.h"
#include "context/asset_store.h"
#include "context/package_details.h"
#include "context/window_icon.h"

namespace kavri {

struct AppContext {
  AppConfig config;
  AssetStore assets;
  std::optional<IconImage> default_window_icon;
  PackageDetails package;
};

// Builds the context around the built-in files. Called once, on the context-creation thread; a version
// that does not parse ends the program there.
AppContext build_app_context(AssetStore assets);

}  // namespace kavri
