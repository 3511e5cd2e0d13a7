#include "context/permissions.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "build_settings.h"

namespace kavri {
namespace {

// The local asset origin as this platform serves it, and as the other engine would.
const std::string kLocal = std::string(settings::kAssetOrigin);
const std::string kOtherEngineLocal = kLocal == "http://" + std::string(settings::kAssetHost)
                                          ? std::string(settings::kAssetScheme) + "://localhost"
                                          : "http://" + std::string(settings::kAssetHost);
const std::string kService = std::string(settings::kServiceOrigin);
const std::string kGateway = "https://checkout." + std::string(settings::kGatewayDomainA);

struct Request {
  std::string_view key;
  std::string_view window;
  std::string_view webview;
  std::string origin;
};

TEST(Permissions, ThisBuildRefusesEveryCommandFromEveryOrigin) {
  const Permissions permissions = make_permissions();
  const Request requests[] = {
      {"system-browser|open_url", "main", "main", kLocal},
      {"system-browser|open_url", "main", "main", kOtherEngineLocal},
      {"system-browser|open_url", "main", "main", kService},
      {"system-browser|open_url", "main", "main", kGateway},
      // A window-size query that a default set would allow: default sets grant nothing by themselves.
      {"window|inner_size", "main", "main", kLocal},
      {"window|inner_size", "main", "main", kService},
      {"app|version", "main", "main", kLocal},
      {"event|listen", "main", "main", kService},
      {"", "", "", ""},
  };
  for (const Request& r : requests) {
    SCOPED_TRACE(std::string(r.key) + " from " + r.origin);
    EXPECT_FALSE(permissions.look_up(r.key, r.window, r.webview, r.origin).has_value());
    // Nothing is remembered: the same request is refused again.
    EXPECT_FALSE(permissions.look_up(r.key, r.window, r.webview, r.origin).has_value());
  }
}

TEST(Permissions, RefusalText) {
  EXPECT_EQ(refusal_text("system-browser|open_url"), "Command system-browser|open_url not allowed by ACL");
  EXPECT_EQ(refusal_text(""), "Command  not allowed by ACL");
}

// Tables with grants, to show the look-up itself: what a grant holds for, and that a denial wins.
Permissions granting_tables() {
  Permissions p;
  const Grant local_main{.windows = {"main"}, .webviews = {}, .origin = {OriginKind::kLocal, {}}, .scope = 1};
  const Grant remote_payments{
      .windows = {},
      .webviews = {"pay-*"},
      .origin = {OriginKind::kRemote, {"https://*." + std::string(settings::kGatewayDomainA)}},
      .scope = std::nullopt};
  const Grant remote_service{
      .windows = {"*"}, .webviews = {}, .origin = {OriginKind::kRemote, {kService}}, .scope = std::nullopt};
  p.allowed_commands["local|cmd"] = {local_main};
  p.allowed_commands["pay|cmd"] = {remote_payments};
  const Grant local_any{.windows = {"*"}, .webviews = {}, .origin = {OriginKind::kLocal, {}}, .scope = 2};
  p.allowed_commands["both|cmd"] = {local_any, remote_service};
  p.allowed_commands["denied|cmd"] = {remote_service};
  p.denied_commands["denied|cmd"] = {Grant{
      .windows = {"main"}, .webviews = {}, .origin = {OriginKind::kRemote, {"*"}}, .scope = std::nullopt}};
  p.denied_commands["both|cmd"] = {
      Grant{.windows = {"other"}, .webviews = {}, .origin = {OriginKind::kLocal, {}}, .scope = std::nullopt}};
  return p;
}

struct Case {
  Request request;
  std::size_t grants = 0;  // 0: refused
};

TEST(Permissions, GrantsOnlyWhenAnAllowedGrantHoldsAndNoDeniedOneDoes) {
  const Permissions p = granting_tables();
  const Case cases[] = {
      {{"local|cmd", "main", "main", kLocal}, 1},
      {{"local|cmd", "main", "main", kOtherEngineLocal}, 0},  // what a local server there would be
      {{"local|cmd", "main", "main", kLocal + ":8080"}, 0},
      {{"local|cmd", "main", "main", "https://" + std::string(settings::kAssetHost)}, 0},
      {{"local|cmd", "main", "main", kService}, 0},      // remote origin, local grant
      {{"local|cmd", "other", "other", kLocal}, 0},      // another window
      {{"local|cmd", "main", "main", kLocal + "/"}, 0},  // not the origin exactly
      {{"local|cmd", "main", "main", "http://x" + std::string(settings::kAssetHost)}, 0},
      {{"pay|cmd", "main", "pay-1", kGateway}, 1},  // by web view label
      {{"pay|cmd", "pay-1", "main", kGateway}, 0},  // the pattern is for web views, not windows
      {{"pay|cmd", "main", "pay-1", "https://" + std::string(settings::kGatewayDomainA)}, 0},
      {{"pay|cmd", "main", "pay-1", kLocal}, 0},
      {{"both|cmd", "main", "main", kLocal}, 1},
      {{"both|cmd", "main", "main", kService}, 1},
      {{"both|cmd", "any", "any", kService}, 1},
      {{"both|cmd", "any", "any", kService + ".evil.example"}, 0},
      {{"both|cmd", "any", "any", kLocal}, 1},
      {{"both|cmd", "other", "other", kLocal}, 0},  // denied there
      {{"denied|cmd", "main", "main", kService}, 0},
      {{"denied|cmd", "second", "second", kService}, 1},  // the denial holds for "main" only
      {{"unknown|cmd", "main", "main", kLocal}, 0},
  };
  for (const Case& c : cases) {
    const Request& r = c.request;
    SCOPED_TRACE(std::string(r.key) + " from window " + std::string(r.window) + ", web view " +
                 std::string(r.webview) + ", origin " + r.origin);
    const std::optional<std::vector<Grant>> grants = p.look_up(r.key, r.window, r.webview, r.origin);
    EXPECT_EQ(grants.has_value() ? grants->size() : 0, c.grants);
  }
}

TEST(Permissions, TheLookUpReturnsTheGrantsThatHold) {
  const Permissions p = granting_tables();
  const std::optional<std::vector<Grant>> grants = p.look_up("both|cmd", "main", "main", kLocal);
  ASSERT_TRUE(grants.has_value());
  EXPECT_EQ(*grants, std::vector<Grant>{p.allowed_commands.at("both|cmd")[0]});
}

TEST(Permissions, CatalogCarriesTheSystemBrowserGroup) {
  const Permissions permissions = make_permissions();
  ASSERT_EQ(permissions.catalog.size(), 1u);
  const CommandGroup& group = permissions.catalog.at(std::string(kSystemBrowserGroup));
  EXPECT_EQ(group.default_set.identifier, "default");
  EXPECT_EQ(group.default_set.description, "");
  EXPECT_EQ(group.default_set.permissions,
            (std::vector<std::string>{"allow-open-url", "allow-reveal-item", "default-urls"}));

  struct Want {
    std::string_view identifier;
    std::vector<std::string> allow;
    std::vector<std::string> deny;
  };
  const Want wants[] = {
      {"allow-open-url", {"open_url"}, {}},       {"allow-open-path", {"open_path"}, {}},
      {"allow-reveal-item", {"reveal_item"}, {}}, {"default-urls", {}, {}},
      {"deny-open-url", {}, {"open_url"}},        {"deny-open-path", {}, {"open_path"}},
      {"deny-reveal-item", {}, {"reveal_item"}},
  };
  ASSERT_EQ(group.permissions.size(), std::size(wants));
  for (const Want& want : wants) {
    SCOPED_TRACE(want.identifier);
    const auto found = group.permissions.find(want.identifier);
    ASSERT_NE(found, group.permissions.end());
    const PermissionEntry& entry = found->second;
    EXPECT_EQ(entry.identifier, want.identifier);
    EXPECT_EQ(entry.commands_allow, want.allow);
    EXPECT_EQ(entry.commands_deny, want.deny);
    EXPECT_FALSE(entry.scope_deny.has_value());
    EXPECT_FALSE(entry.platforms.has_value());
    EXPECT_FALSE(entry.version.has_value());
    EXPECT_EQ(entry.scope_allow.has_value(), want.identifier == "default-urls");
  }

  const auto url = [](std::string pattern) {
    return JsonValue{JsonObject{{"url", JsonValue{std::move(pattern)}}}};
  };
  EXPECT_EQ(group.permissions.at("default-urls").scope_allow,
            (std::vector<JsonValue>{url("mailto:*"), url("tel:*"), url("http://*"), url("https://*")}));
}

}  // namespace
}  // namespace kavri
