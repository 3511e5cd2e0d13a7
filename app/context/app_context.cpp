#include "context/app_context.h"

#include <utility>

namespace kavri {
namespace {

AppConfig make_config() {
  AppConfig config;
  config.identity = IdentityConfig{
      .product_name = "Kavri",
      .version = "1.0.0",
      .identifier = "com.pellora.kavri",
  };
  config.build.front_end_dir = FrontEndFolder{"../src"};
  config.packaging.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                            "icons/icon.ico"};
  config.packaging.webview_install_mode = webview_install::DownloadBootstrapper{.silent = true};
  return config;
}

}  // namespace

AppContext build_app_context(AssetStore assets) {
  AppConfig config = make_config();
  std::optional<IconImage> icon = load_default_window_icon();
  PackageDetails package =
      make_package_details(config.identity.product_name.value_or(""), config.identity.version.value_or(""));
  return AppContext{
      .config = std::move(config),
      .assets = assets,
      .default_window_icon = std::move(icon),
      .package = std::move(package),
      .ipc_pattern = IpcPattern::kDirect,
      .permissions = make_permissions(),
      .global_api_scripts = std::nullopt,
  };
}

}  // namespace kavri
