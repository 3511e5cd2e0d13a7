// Domain to ASCII (UTS 46 as the URL Standard configures it), kept behind this one function so that each
// platform can supply its own implementation.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kavri::url {

// The URL Standard's "domain to ASCII" with beStrict false: returns the ASCII form, or nothing on failure.
std::optional<std::string> domain_to_ascii(std::string_view domain_utf8);

}  // namespace kavri::url
