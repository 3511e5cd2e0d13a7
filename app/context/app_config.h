// The configuration record, fixed when the program is built. Defaults are the shell's; build_app_context
// fills in what this build sets.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "context/json_value.h"

namespace kavri {

struct IdentityConfig {
  std::optional<std::string> product_name;
  std::optional<std::string> version;
  std::string identifier;  // reverse-domain; names the per-user application folders
};

// Where the front end comes from when the program is built: a folder relative to the build
// configuration's folder, or a URL.
struct FrontEndFolder {
  std::string path;
  friend bool operator==(const FrontEndFolder&, const FrontEndFolder&) = default;
};
struct FrontEndUrl {
  std::string url;
  friend bool operator==(const FrontEndUrl&, const FrontEndUrl&) = default;
};

struct BuildConfig {
  std::optional<std::variant<FrontEndFolder, FrontEndUrl>> front_end_dir;
};

// A window that the shell creates by itself when it starts.
struct WindowConfig {
  std::string label;
  std::string page;  // a built-in page, relative to the asset origin
};

// A capability grants permissions to windows; none is defined anywhere in the program.
struct Capability {
  std::string identifier;
  std::vector<std::string> windows;
  std::vector<std::string> permissions;
};

struct LocalFileAccess {
  bool enabled = false;
  std::vector<std::string> scope;  // paths pages could read
};

// A policy written whole, or as directive name to its sources.
using ContentSecurityPolicy = std::variant<std::string, std::map<std::string, std::vector<std::string>>>;

struct SecurityConfig {
  std::optional<ContentSecurityPolicy> content_security_policy;
  bool freeze_prototype = false;
  std::vector<Capability> capabilities;
  LocalFileAccess local_file_access;
  std::optional<std::map<std::string, std::string>> extra_headers;
};

struct PagesConfig {
  bool page_global_api = false;
};

struct FacilitiesConfig {
  std::map<std::string, JsonValue> plugin_settings;  // facility name to its settings
};

// How the installer gets the web view runtime onto a machine that lacks it.
namespace webview_install {
struct Skip {};
struct DownloadBootstrapper {
  bool silent = true;
};
struct EmbedBootstrapper {
  bool silent = true;
};
struct OfflineInstaller {
  bool silent = true;
};
struct FixedRuntime {
  std::string path;  // a private runtime folder shipped with the program
};
}  // namespace webview_install

using WebviewInstallMode = std::variant<webview_install::Skip, webview_install::DownloadBootstrapper,
                                        webview_install::EmbedBootstrapper, webview_install::OfflineInstaller,
                                        webview_install::FixedRuntime>;

struct PackagingConfig {
  std::vector<std::string> icons;  // source images for installers and the executable's icon resource
  WebviewInstallMode webview_install_mode = webview_install::DownloadBootstrapper{};
};

struct AppConfig {
  IdentityConfig identity;
  BuildConfig build;
  std::vector<WindowConfig> windows;
  SecurityConfig security;
  PagesConfig pages;
  FacilitiesConfig facilities;
  PackagingConfig packaging;
};

}  // namespace kavri
