// The built-in assets: decoding the launcher page, and answering requests for it.
#include <benchmark/benchmark.h>

#include <string>

#include "assets/asset_handler.h"
#include "build_settings.h"
#include "context/asset_store.h"

namespace kavri {
namespace {

// Has no trailing slash, so a path appended to it must begin with "/".
std::string origin() { return "http://" + std::string(settings::kAssetHost); }

void BM_GetLauncherPage(benchmark::State& state) {
  const AssetStore store = AssetStore::builtin();
  std::size_t size = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    auto page = store.get("/index.html");
    // Kept outside the loop because page ends with each pass, while the totals below still need
    // its length.
    size = page->size();
    benchmark::DoNotOptimize(page);
  }
  // The library wants the total over the whole run, not per pass: 1000 iterations of a 2048-byte
  // page give 2,048,000 bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["page_bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_GetLauncherPage);

void BM_HandleRequest(benchmark::State& state, const std::string& path) {
  const AssetStore store = AssetStore::builtin();
  // Built before the loop so that string concatenation and store setup stay out of the timing.
  const std::string window_origin = origin();
  const std::string url = window_origin + path;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    auto response = assets::handle_asset_request(url, window_origin, store);
    // Nothing else reads response, so this keeps the optimiser from discarding the work being
    // measured.
    benchmark::DoNotOptimize(response);
  }
}
BENCHMARK_CAPTURE(BM_HandleRequest, root, std::string("/"));
// Three missed candidates before the launcher page.
BENCHMARK_CAPTURE(BM_HandleRequest, fallback, std::string("/no/such/page"));

}  // namespace
}  // namespace kavri
