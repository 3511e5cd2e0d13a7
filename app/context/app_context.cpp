/*
 * Gathers the fixed identity, the given assets, the window icon and the package details into one
 * value.
 */
#include "context/app_context.h"

#include <utility>

namespace kavri {

AppContext build_app_context(AssetStore assets) {
  AppConfig config{.identity = {
                       .product_name = "Kavri",
                       .version = "1.0.0",
                       .identifier = "com.pellora.kavri",
                   }};
  std::optional<IconImage> icon = load_default_window_icon();
  // Has to run before `config` is moved from below, because it reads the name and version there.
  PackageDetails package = make_package_details(config.identity.product_name, config.identity.version);
  return AppContext{
      .config = std::move(config),
      .assets = assets,
      .default_window_icon = std::move(icon),
      .package = std::move(package),
  };
}

}  // namespace kavri
