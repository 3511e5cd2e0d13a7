// The package identity, fixed when the program is built.
#pragma once

#include <string>
#include <string_view>

#include "semver/semver.h"

namespace kavri {

struct PackageDetails {
  std::string name;
  semver::Version version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// This build's package details under the given name and version text. A version text that is not a
// semantic version ends the program through fatal(): the context cannot be built without it.
PackageDetails make_package_details(std::string_view name, std::string_view version_text);

}  // namespace kavri
