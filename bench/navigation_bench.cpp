// The navigation decision on an allowed and on a refused URL: time per call, and heap allocations per
// call counted through the replaced global operator new (none on the allowed path but for a blob).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "build_settings.h"
#include "src/allow_navigation.h"
#include "url/url.h"

namespace {

std::atomic<std::size_t> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace kavri {
namespace {

// Stands for the system's handler: takes the text and drops it.
class DiscardingHandOff : public HandOff {
 public:
  Result<void> hand_off_url(std::string url) override {
    benchmark::DoNotOptimize(url.data());
    return {};
  }
};

void BM_AllowNavigation(benchmark::State& state, const std::string& text) {
  const url::Url target = *url::parse(text);
  DiscardingHandOff hand_off;
  const std::size_t before = allocations.load(std::memory_order_relaxed);
  for ([[maybe_unused]] auto _ : state) {
    benchmark::DoNotOptimize(allow_navigation(target, hand_off));
  }
  const std::size_t count = allocations.load(std::memory_order_relaxed) - before;
  state.counters["allocs_per_call"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(BM_AllowNavigation, allowed_service,
                  "https://" + std::string(kavri::settings::kServiceHost) + "/home");
// The last host rule: a gateway subdomain.
BENCHMARK_CAPTURE(BM_AllowNavigation, allowed_gateway,
                  "https://checkout." + std::string(kavri::settings::kGatewayDomainB) + "/pay?token=1");
// A blob is decided by the origin its path carries, which takes a parse of that path.
BENCHMARK_CAPTURE(BM_AllowNavigation, allowed_service_blob,
                  "blob:https://" + std::string(kavri::settings::kServiceHost) +
                      "/5f6c2a1e-0d8b-4c1e-9a57-0b7d7e1b2f11");
BENCHMARK_CAPTURE(BM_AllowNavigation, refused_handed_off,
                  std::string("https://www.example.com/outside/link?q=1"));
BENCHMARK_CAPTURE(BM_AllowNavigation, refused_not_handed_off, std::string("file:///etc/passwd"));

}  // namespace
}  // namespace kavri
