// SHA-256 (FIPS 180-4), for fingerprints of response bodies.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kavri::devtool {

// The digest as 64 lower-case hex digits.
std::string sha256_hex(std::span<const std::uint8_t> data);

}  // namespace kavri::devtool
