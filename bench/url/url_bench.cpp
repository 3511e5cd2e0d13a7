// Parsing speed over two corpora: ordinary web URLs, and the conformance data's inputs that parse. Reports
// time per URL and bytes per second; asserts nothing.
#include <benchmark/benchmark.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "url/url.h"

namespace {

using kavri::url::Url;

struct Entry {
  std::string input;
  std::optional<Url> base;
};

std::vector<Entry> web_urls() {
  const std::optional<Url> base = kavri::url::parse("https://books.example.com/home");
  std::vector<Entry> entries;
  std::ifstream file(KAVRI_WEB_URLS);
  for (std::string line; std::getline(file, line);) {
    entries.push_back({line, base});
  }
  return entries;
}

std::vector<Entry> wpt_inputs() {
  std::ifstream file(std::string(KAVRI_WPT_URL_DIR) + "/urltestdata.json");
  const nlohmann::json data = nlohmann::json::parse(file, nullptr, /*allow_exceptions=*/false);
  std::vector<Entry> entries;
  for (const nlohmann::json& c : data) {
    if (!c.is_object() || c.contains("failure")) {
      continue;
    }
    Entry entry{c.at("input").get<std::string>(), std::nullopt};
    if (!c.at("base").is_null()) {
      entry.base = kavri::url::parse(c.at("base").get<std::string>());
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

void parse_corpus(benchmark::State& state, const std::vector<Entry>& corpus) {
  std::size_t bytes = 0;
  for (const Entry& entry : corpus) {
    bytes += entry.input.size();
  }
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    for (const Entry& entry : corpus) {
      benchmark::DoNotOptimize(kavri::url::parse(entry.input, entry.base ? &*entry.base : nullptr));
    }
  }
  const auto urls = static_cast<double>(corpus.size());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(corpus.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
  state.counters["urls"] = urls;
  state.counters["per_url"] =
      benchmark::Counter(urls, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ParseWebUrls(benchmark::State& state) {
  static const std::vector<Entry> kCorpus = web_urls();
  parse_corpus(state, kCorpus);
}
BENCHMARK(BM_ParseWebUrls);

void BM_ParseWptInputs(benchmark::State& state) {
  static const std::vector<Entry> kCorpus = wpt_inputs();
  parse_corpus(state, kCorpus);
}
BENCHMARK(BM_ParseWptInputs);

}  // namespace
