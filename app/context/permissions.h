// The command permission tables: which windows and page origins may run which native commands. This build
// grants nothing, so every command request that a page sends is refused.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/json_value.h"

namespace kavri {

// Where a requesting page comes from: the local asset origin, or anywhere else.
enum class OriginKind : std::uint8_t { kLocal, kRemote };

// The origins a grant holds for: local pages, or remote pages whose URL matches one of the patterns
// ("*" matches any run of characters).
struct GrantOrigin {
  OriginKind kind = OriginKind::kLocal;
  std::vector<std::string> remote_urls;

  friend bool operator==(const GrantOrigin&, const GrantOrigin&) = default;
};

// One grant of a command: it holds for a request from a window or web view whose label matches one of
// the patterns, on a matching origin; it may point to a scope in the command-scope table.
struct Grant {
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  GrantOrigin origin;
  std::optional<std::uint32_t> scope;

  friend bool operator==(const Grant&, const Grant&) = default;
};

struct Scope {
  std::vector<JsonValue> allow;
  std::vector<JsonValue> deny;
};

struct PermissionEntry {
  std::string identifier;
  std::vector<std::string> commands_allow;
  std::vector<std::string> commands_deny;
  std::optional<std::vector<JsonValue>> scope_allow;
  std::optional<std::vector<JsonValue>> scope_deny;
  std::optional<std::vector<std::string>> platforms;
  std::optional<std::uint32_t> version;  // positive when present
};

struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> permissions;  // identifiers of entries of the same group
};

struct CommandGroup {
  PermissionSet default_set;
  std::map<std::string, PermissionEntry, std::less<>> permissions;
};

// The system-browser group: the hand-off command reads its URL scope from the entry that grants it.
inline constexpr std::string_view kSystemBrowserGroup = "system-browser";

struct Permissions {
  // Grant tables.
  std::map<std::string, std::vector<Grant>, std::less<>> allowed_commands;
  std::map<std::string, std::vector<Grant>, std::less<>> denied_commands;
  std::map<std::uint32_t, Scope> command_scopes;
  std::map<std::string, Scope, std::less<>> global_scopes;
  // Catalog of the permissions that exist, by group key.
  std::map<std::string, CommandGroup, std::less<>> catalog;

  // The allowed grants of `command_key` that hold for the requesting window or web view and origin, or
  // none: also none when a denied grant holds for the request.
  std::optional<std::vector<Grant>> look_up(std::string_view command_key, std::string_view window_label,
                                            std::string_view webview_label, std::string_view origin) const;
};

// This build's tables: no grants, and the catalog as far as the program reads it.
Permissions make_permissions();

// The answer to a page whose command request look_up refused.
std::string refusal_text(std::string_view command_key);

// The patterns of grants and scopes: "*" matches any run of characters, everything else itself.
bool matches_pattern(std::string_view pattern, std::string_view text);

}  // namespace kavri
