// The URL Standard's host parser and host serialisers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace kavri::url {

// Parses input as a host (opaque when is_opaque, that is for a non-special scheme) and appends its
// serialisation to out. Returns the host's kind, or nothing on failure (out is then left as it was).
std::optional<HostKind> parse_host(std::string_view input, bool is_opaque, std::string& out);

// The pieces of the parts of host parsing, for their own tests.
std::optional<std::uint32_t> parse_ipv4(std::string_view input);
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input);
bool ends_in_a_number(std::string_view input);
void serialize_ipv4(std::uint32_t address, std::string& out);
void serialize_ipv6(const std::array<std::uint16_t, 8>& address, std::string& out);

// Domain to ASCII with beStrict false: the ASCII form of a UTF-8 domain, or nothing on failure.
std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace kavri::url
