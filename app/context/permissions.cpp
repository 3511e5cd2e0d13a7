/*
 * Decides whether a command request is permitted. A lookup takes the grants filed under the
 * command key and keeps those whose window or web view label and origin fit the request, with
 * denials checked first. Labels and remote origins are compared through one wildcard matcher. The
 * catalog describes which permissions exist, but the lookup does not consult it.
 */
#include "context/permissions.h"

#include <algorithm>
#include <utility>

#include "build_settings.h"

namespace kavri {
namespace {

bool any_matches(const std::vector<std::string>& patterns, std::string_view text) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [text](const std::string& pattern) { return matches_pattern(pattern, text); });
}

// Only the local asset origin as this platform's engine serves it: the other engine's form of it is an
// ordinary address here (on Linux, http://kavri.localhost is whatever listens on the loopback).
bool is_local_origin(std::string_view origin) { return origin == settings::kAssetOrigin; }

bool holds(const Grant& grant, std::string_view window_label, std::string_view webview_label,
           std::string_view origin) {
  // One matching label is enough, either the window's or the web view's; a grant with both lists
  // empty holds for nobody.
  if (!any_matches(grant.windows, window_label) && !any_matches(grant.webviews, webview_label)) {
    return false;
  }
  // The two kinds never overlap: a remote grant for "*" does not hold for a local page, nor a
  // local grant for a remote one.
  if (is_local_origin(origin)) {
    return grant.origin.kind == OriginKind::kLocal;
  }
  return grant.origin.kind == OriginKind::kRemote && any_matches(grant.origin.remote_urls, origin);
}

JsonValue url_pattern(std::string pattern) {
  return JsonValue{JsonObject{{"url", JsonValue{std::move(pattern)}}}};
}

PermissionEntry allow_entry(std::string identifier, std::string command) {
  PermissionEntry entry;
  entry.identifier = std::move(identifier);
  entry.commands_allow = {std::move(command)};
  return entry;
}

PermissionEntry deny_entry(std::string identifier, std::string command) {
  PermissionEntry entry;
  entry.identifier = std::move(identifier);
  entry.commands_deny = {std::move(command)};
  return entry;
}

// The default set names three of the seven entries; opening a path has an allow entry but is left
// out of the defaults.
CommandGroup system_browser_group() {
  CommandGroup group;
  group.default_set.identifier = "default";
  group.default_set.permissions = {"allow-open-url", "allow-reveal-item", "default-urls"};
  PermissionEntry default_urls;
  default_urls.identifier = "default-urls";
  default_urls.scope_allow = std::vector<JsonValue>{url_pattern("mailto:*"), url_pattern("tel:*"),
                                                    url_pattern("http://*"), url_pattern("https://*")};
  const auto add = [&group](PermissionEntry entry) {
    // The key is copied out first because the entry itself is moved into the map in the same call.
    std::string identifier = entry.identifier;
    group.permissions.emplace(std::move(identifier), std::move(entry));
  };
  add(allow_entry("allow-open-url", "open_url"));
  add(allow_entry("allow-open-path", "open_path"));
  add(allow_entry("allow-reveal-item", "reveal_item"));
  add(std::move(default_urls));
  add(deny_entry("deny-open-url", "open_url"));
  add(deny_entry("deny-open-path", "open_path"));
  add(deny_entry("deny-reveal-item", "reveal_item"));
  return group;
}

}  // namespace

// Walks both strings once and returns to the latest "*" on a mismatch. Earlier stars need no
// second try, as each took the shortest run that worked and so left the most text. The whole text
// must match, and an empty pattern matches only empty text.
bool matches_pattern(std::string_view pattern, std::string_view text) {
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string_view::npos;  // pattern position after the last "*"
  std::size_t star_text = 0;                  // text position that "*" has been tried up to
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = ++p;
      star_text = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // Lets the star take one more character and retries from there. For "a*c" and "abcc" the
      // star first takes nothing, then "b", then "bc", and the final "c" matches.
      p = star;
      t = ++star_text;
    } else {
      return false;
    }
  }
  // Stars left over match an empty run, so "a*" accepts "a".
  while (p < pattern.size() && pattern[p] == '*') {
    ++p;
  }
  return p == pattern.size();
}

std::optional<std::vector<Grant>> Permissions::look_up(std::string_view command_key,
                                                       std::string_view window_label,
                                                       std::string_view webview_label,
                                                       std::string_view origin) const {
  const auto holds_here = [&](const Grant& grant) {
    return holds(grant, window_label, webview_label, origin);
  };
  // A denied grant that holds outweighs any allowed one; denied grants that do not fit this
  // request change nothing.
  if (const auto denied = denied_commands.find(command_key); denied != denied_commands.end()) {
    if (std::any_of(denied->second.begin(), denied->second.end(), holds_here)) {
      return std::nullopt;
    }
  }
  const auto allowed = allowed_commands.find(command_key);
  if (allowed == allowed_commands.end()) {
    return std::nullopt;
  }
  std::vector<Grant> grants;
  std::copy_if(allowed->second.begin(), allowed->second.end(), std::back_inserter(grants), holds_here);
  // Turns an empty list into an absent result, so a caller that gets a list has at least one grant
  // in it.
  if (grants.empty()) {
    return std::nullopt;
  }
  return grants;
}

Permissions make_permissions() {
  Permissions permissions;
  // Only the catalog is filled. With no allowed grants, look_up refuses every command key.
  permissions.catalog.emplace(kSystemBrowserGroup, system_browser_group());
  return permissions;
}

std::string refusal_text(std::string_view command_key) {
  return "Command " + std::string(command_key) + " not allowed by ACL";
}

}  // namespace kavri
