#include "src/main_window.h"

#include <string>
#include <utility>

#include "src/allow_navigation.h"
#include "src/hand_off.h"

namespace kavri {
namespace {

// The allow-list decides inside the engine's navigation event; the system's launch, which may wait or
// show a dialog of its own, runs once the engine has its answer.
class HandOffAfterEvent final : public HandOff {
 public:
  explicit HandOffAfterEvent(shell::App app) : app_(std::move(app)) {}
  Result<void> hand_off_url(std::string url) override {
    // A failed hand-off is dropped, as the allow-list drops it.
    app_.after_event([url = std::move(url)]() mutable {
      try {
        static_cast<void>(SystemHandOff().hand_off_url(std::move(url)));
      } catch (...) {
        // Dropped all the same.
      }
    });
    return {};
  }

 private:
  // Held by the window's handler until the window closes.
  shell::App app_;
};

}  // namespace

Result<void> setup_main_window(shell::App& app) {
  return app.create_window({
      .label = "main",
      .page = "index.html",
      .title = "Kavri",
      .user_agent = kUserAgent,
      .on_navigation = [hand_off = HandOffAfterEvent(app)](
                           const url::Url& target) mutable { return allow_navigation(target, hand_off); },
      .inner_size = {.width = 1280, .height = 820},
      .min_inner_size = {.width = 960, .height = 640},
  });
}

}  // namespace kavri
