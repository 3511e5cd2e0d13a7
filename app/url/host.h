// The URL Standard's host parser, which also serialises the host it reads.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace kavri::url {

// Parses input as a host (opaque when is_opaque, that is for a non-special scheme) and appends its
// serialisation to out. Returns the host's kind, or nothing on failure (out is then left as it was).
std::optional<HostKind> parse_host(std::string_view input, bool is_opaque, std::string& out);

}  // namespace kavri::url
