// Semantic versions as SemVer 2.0.0 writes them: MAJOR.MINOR.PATCH[-PRE-RELEASE][+BUILD].
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kavri::semver {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // the dot-separated identifiers after "-"
  std::vector<std::string> build;        // the dot-separated identifiers after "+"

  friend bool operator==(const Version&, const Version&) = default;
};

// Parses the whole text; anything SemVer 2.0.0 does not allow (leading zeros in a number or a numeric
// pre-release identifier, empty identifiers, characters outside [0-9A-Za-z-], a number too large for
// 64 bits) is an error that says what and where.
Result<Version> parse(std::string_view text);

}  // namespace kavri::semver
