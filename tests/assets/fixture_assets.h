// The store that the build makes from tests/assets/front_end, with the same step as the built-in one, and
// the compressed streams that the build made for it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "context/asset_store.h"

namespace kavri::test {

AssetStore fixture_assets();

// A path from UTF-8 text, on every platform.
inline std::filesystem::path utf8_path(std::string_view text) {
  return std::u8string(text.begin(), text.end());
}

// The Brotli stream of the file at `path` in a folder of streams that the build made.
inline std::vector<std::uint8_t> read_stream(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The stream of the fixture's file under the asset key `key` ("/index.html").
inline std::vector<std::uint8_t> fixture_stream(std::string_view key) {
  return read_stream(utf8_path(std::string(KAVRI_FIXTURE_STREAMS) + std::string(key) + ".br"));
}

}  // namespace kavri::test
