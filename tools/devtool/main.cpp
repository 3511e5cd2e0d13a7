// kavri-devtool: drives the navigation decision and the built-in assets from a shell.
//
// - `kavri-devtool nav`: URL texts on standard input; each line answered with
//   allow|handoff|refuse<TAB>serialisation, or invalid.
// - `kavri-devtool asset ORIGIN`: request URLs on standard input; each answered with
//   STATUS<TAB>TYPE<TAB>BYTES<TAB>SHA-256.
// - `kavri-devtool get KEY`: the decompressed entry on standard output; exit 1 when absent.
#include <glib.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/asset_handler.h"
#include "context/asset_store.h"
#include "src/allow_navigation.h"
#include "url/url.h"

namespace kavri::devtool {
namespace {

std::string sha256_hex(const std::vector<std::uint8_t>& data) {
  const std::unique_ptr<char, decltype(&g_free)> digest(
      g_compute_checksum_for_data(G_CHECKSUM_SHA256, data.data(), data.size()), g_free);
  return digest.get();
}

// Notes the hand-off and opens nothing.
class RecordingHandOff : public HandOff {
 public:
  Result<void> hand_off_url(std::string url) override {
    handed_off_ = std::move(url);
    return {};
  }
  bool handed_off() const { return handed_off_.has_value(); }

 private:
  std::optional<std::string> handed_off_;
};

int nav() {
  for (std::string line; std::getline(std::cin, line);) {
    const std::optional<url::Url> target = url::parse(line);
    if (!target) {
      std::cout << "invalid\n";
      continue;
    }
    RecordingHandOff hand_off;
    const bool allowed = allow_navigation(*target, hand_off);
    const char* verdict = allowed ? "allow" : hand_off.handed_off() ? "handoff" : "refuse";
    std::cout << verdict << '\t' << target->href() << '\n';
  }
  return 0;
}

int asset(std::string_view origin) {
  const AssetStore store = AssetStore::builtin();
  for (std::string line; std::getline(std::cin, line);) {
    const assets::Response response = assets::handle_asset_request(line, origin, store);
    std::string_view type;
    for (const auto& [name, value] : response.headers) {
      if (name == "Content-Type") {
        type = value;
      }
    }
    std::cout << response.status << '\t' << type << '\t' << response.body.size() << '\t'
              << sha256_hex(response.body) << '\n';
  }
  return 0;
}

int get(std::string_view key) {
  const auto bytes = AssetStore::builtin().get(key);
  if (!bytes) {
    return 1;
  }
  return std::fwrite(bytes->data(), 1, bytes->size(), stdout) == bytes->size() && std::fflush(stdout) == 0
             ? 0
             : 1;
}

int usage() {
  std::cerr << "usage: kavri-devtool nav | asset ORIGIN | get KEY\n";
  return 2;
}

}  // namespace
}  // namespace kavri::devtool

int main(int argc, char** argv) {
  namespace devtool = kavri::devtool;
  const std::string_view verb = argc > 1 ? argv[1] : "";
  if (verb == "nav" && argc == 2) {
    return devtool::nav();
  }
  if (verb == "asset" && argc == 3) {
    return devtool::asset(argv[2]);
  }
  if (verb == "get" && argc == 3) {
    return devtool::get(argv[2]);
  }
  return devtool::usage();
}
