// Prints what the engine-neutral handler of the local asset origin answers, with the program's own
// store, for each URL given: one line each, in the stand-in engine's journal form (status, header lines,
// body in hex), so that the Wine tests compare the program's answers under the engine with it.
#include <cstdio>
#include <string>

#include "assets/asset_handler.h"
#include "build_settings.h"
#include "context/asset_store.h"

int main(int argc, char** argv) {
  const kavri::AssetStore store = kavri::AssetStore::builtin();
  const std::string origin = "http://" + std::string(kavri::settings::kAssetHost);
  for (int i = 1; i < argc; ++i) {
    const kavri::assets::Response response = kavri::assets::handle_asset_request(argv[i], origin, store);
    std::string headers;
    for (const auto& [name, value] : response.headers) {
      headers.append(name).append(": ").append(value).append("\\u000d\\u000a");
    }
    std::printf("status=%d headers=\"%s\" body=", response.status, headers.c_str());
    for (const std::uint8_t byte : response.body) {
      std::printf("%02x", byte);
    }
    std::printf("\n");
  }
  return 0;
}
