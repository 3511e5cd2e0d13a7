// The built-in files: asset key ("/" + path relative to the front-end folder) to Brotli-compressed bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kavri {

class AssetStore {
 public:
  struct Entry {
    std::string_view key;
    std::span<const std::uint8_t> compressed;
  };

  explicit AssetStore(std::span<const Entry> entries) : entries_(entries) {}

  // The table that the build compressed into the program image.
  static AssetStore builtin();

  // Decodes the entry whose key equals `key` exactly into a new buffer. Absent for a missing key and for
  // a stream that does not decode or ends early; never partial bytes.
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const;

 private:
  std::span<const Entry> entries_;
};

}  // namespace kavri
