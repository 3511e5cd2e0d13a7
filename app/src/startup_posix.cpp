/*
 * Builds the application context on a second thread with an 8 MiB stack while the caller waits. A
 * record on the caller's stack carries the assets in and the context out.
 */
#include <pthread.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "base/fatal.h"
#include "src/startup.h"

namespace kavri {
namespace {

constexpr std::size_t kContextStack = std::size_t{8} * 1024 * 1024;

struct Handover {
  std::optional<AssetStore> assets;
  std::optional<AppContext> context;
};

void* build(void* data) {
  auto* handover = static_cast<Handover*>(data);
  // At most 15 characters, the system's limit for a thread name.
  pthread_setname_np(pthread_self(), "gen-app-context");
  handover->context.emplace(build_app_context(std::move(*handover->assets)));
  // Moving from the optional's value leaves it engaged; reset destroys what remains on this
  // thread.
  handover->assets.reset();
  return nullptr;
}

[[noreturn]] void cannot_start(int error) {
  fatal("unable to create thread with 8MiB stack: " + std::string(std::strerror(error)));
}

}  // namespace

AppContext build_context_on_own_thread(AssetStore assets) {
  Handover handover{.assets = std::move(assets), .context = std::nullopt};
  pthread_attr_t attributes;
  if (const int error = pthread_attr_init(&attributes); error != 0) {
    cannot_start(error);
  }
  if (const int error = pthread_attr_setstacksize(&attributes, kContextStack); error != 0) {
    cannot_start(error);
  }
  pthread_t thread;
  const int error = pthread_create(&thread, &attributes, build, &handover);
  // The error is a return value, not errno, so this call cannot overwrite it.
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    cannot_start(error);
  }
  // The join keeps handover alive while build uses it and makes the context visible here, so the
  // record needs no lock.
  pthread_join(thread, nullptr);
  return std::move(*handover.context);
}

}  // namespace kavri
