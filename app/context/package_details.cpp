/*
 * Parses the version text and joins it with the name and this build's fixed details.
 */
#include "context/package_details.h"

#include <string>

#include "base/fatal.h"

namespace kavri {

PackageDetails make_package_details(std::string_view name, std::string_view version_text) {
  Result<semver::Version> version = semver::parse(version_text);
  // fatal() does not return, so value() below is reached only with a parsed version.
  if (!version) {
    fatal("the application version is not a semantic version: " + version.error().message);
  }
  return PackageDetails{
      .name = std::string(name),
      .version = std::move(version).value(),
      .authors = "Pellora Tech",
      .description = "Kavri desktop",
      .package_name = "kavri",
  };
}

}  // namespace kavri
