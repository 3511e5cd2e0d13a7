#include "context/app_context.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace kavri {
namespace {

TEST(BuildAppContext, CarriesThisBuildsIdentityAndTheStoreItWasGiven) {
  const std::array<std::uint8_t, 6> hi = {0x8f, 0x00, 0x80, 0x68, 0x69, 0x03};  // "hi" as a Brotli stream
  const std::array<AssetStore::Entry, 1> entries = {AssetStore::Entry{"/index.html", hi}};
  const AppContext context = build_app_context(AssetStore(entries));

  EXPECT_EQ(context.config.identity.product_name, "Kavri");
  EXPECT_EQ(context.config.identity.version, "1.0.0");
  EXPECT_EQ(context.config.identity.identifier, "com.pellora.kavri");
  EXPECT_EQ(context.assets.get("/index.html"), (std::vector<std::uint8_t>{'h', 'i'}));

  EXPECT_EQ(context.package.name, "Kavri");
  EXPECT_EQ(context.package.version, (semver::Version{1, 0, 0, {}, {}}));
  EXPECT_EQ(context.package.authors, "Pellora Tech");
  EXPECT_EQ(context.package.description, "Kavri desktop");
  EXPECT_EQ(context.package.package_name, "kavri");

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
