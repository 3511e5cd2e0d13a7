// The configuration record, fixed when the program is built. It holds only what the program reads when
// it runs; what the build alone needs (the front-end folder, the packaging icons, how the installer gets
// the web view runtime) stays with the build files.
#pragma once

#include <string>

namespace kavri {

struct IdentityConfig {
  std::string product_name;  // the display name, copied into the package details
  std::string version;       // parsed into the package details
  std::string identifier;    // reverse-domain; names the per-user application folders
};

struct AppConfig {
  IdentityConfig identity;
};

}  // namespace kavri
