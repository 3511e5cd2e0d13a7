#include "context/app_context.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <variant>

namespace kavri {
namespace {

TEST(BuildAppContext, CarriesThisBuildsConfiguration) {
  const std::array<std::uint8_t, 3> bytes = {1, 2, 3};
  const std::array<AssetStore::Entry, 1> entries = {AssetStore::Entry{"/index.html", bytes}};
  const AppContext context = build_app_context(AssetStore(entries));

  const AppConfig& config = context.config;
  EXPECT_EQ(config.identity.product_name, "Kavri");
  EXPECT_EQ(config.identity.version, "1.0.0");
  EXPECT_EQ(config.identity.identifier, "com.pellora.kavri");
  ASSERT_TRUE(config.build.front_end_dir.has_value());
  EXPECT_EQ(*config.build.front_end_dir,
            (std::variant<FrontEndFolder, FrontEndUrl>(FrontEndFolder{"../src"})));
  EXPECT_TRUE(config.windows.empty());

  EXPECT_FALSE(config.security.content_security_policy.has_value());
  EXPECT_FALSE(config.security.freeze_prototype);
  EXPECT_TRUE(config.security.capabilities.empty());
  EXPECT_FALSE(config.security.local_file_access.enabled);
  EXPECT_TRUE(config.security.local_file_access.scope.empty());
  EXPECT_FALSE(config.security.extra_headers.has_value());
  EXPECT_FALSE(config.pages.page_global_api);
  EXPECT_TRUE(config.facilities.plugin_settings.empty());

  EXPECT_EQ(config.packaging.icons,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                      "icons/icon.icns", "icons/icon.ico"}));
  const auto* install =
      std::get_if<webview_install::DownloadBootstrapper>(&config.packaging.webview_install_mode);
  ASSERT_NE(install, nullptr);
  EXPECT_TRUE(install->silent);

  // The store is moved in as it came.
  ASSERT_EQ(context.assets.entries().size(), 1u);
  EXPECT_EQ(context.assets.entries()[0].key, "/index.html");
  EXPECT_EQ(context.assets.entries()[0].compressed.data(), bytes.data());

  EXPECT_EQ(context.package.name, "Kavri");
  EXPECT_EQ(context.package.version, (semver::Version{1, 0, 0, {}, {}}));
  EXPECT_EQ(context.package.authors, "Pellora Tech");
  EXPECT_EQ(context.package.description, "Kavri desktop");
  EXPECT_EQ(context.package.package_name, "kavri");

  EXPECT_EQ(context.ipc_pattern, IpcPattern::kDirect);
  EXPECT_FALSE(context.global_api_scripts.has_value());
  EXPECT_TRUE(context.permissions.allowed_commands.empty());
  EXPECT_TRUE(context.permissions.denied_commands.empty());
  EXPECT_TRUE(context.permissions.command_scopes.empty());
  EXPECT_TRUE(context.permissions.global_scopes.empty());

  ASSERT_TRUE(context.default_window_icon.has_value());
  EXPECT_EQ(context.default_window_icon->width, 32u);
  EXPECT_EQ(context.default_window_icon->height, 32u);
}

TEST(MakePackageDetailsDeathTest, AVersionThatDoesNotParseEndsTheProgram) {
  EXPECT_DEATH(make_package_details("Kavri", "1.0"),
               "fatal error in thread .*\nthe application version is not a semantic version: expected "
               "major\\.minor\\.patch in version \"1\\.0\"");
  EXPECT_DEATH(make_package_details("Kavri", "1.0.0-01"), "leading zero in numeric pre-release identifier");
}

TEST(MakePackageDetails, ParsesPreReleaseAndBuild) {
  const PackageDetails details = make_package_details("Kavri", "2.1.0-rc.1+abc");
  EXPECT_EQ(details.version, (semver::Version{2, 1, 0, {"rc", "1"}, {"abc"}}));
}

}  // namespace
}  // namespace kavri
