#include "src/main_window.h"

#include <string>

#include "build_settings.h"
#include "src/allow_navigation.h"
#include "src/hand_off.h"

namespace kavri {

Result<void> setup_main_window(shell::App& app) {
  return app.create_window({
      .label = "main",
      .page = "index.html",
      .title = "Kavri",
      .user_agent = kUserAgent,
      .on_navigation = [hand_off = SystemHandOff()](
                           const url::Url& target) mutable { return allow_navigation(target, hand_off); },
      .inner_size = {.width = 1280, .height = 820},
      .min_inner_size = {.width = 960, .height = 640},
      // The launcher page leaves for the service's home page as soon as the service answers.
      .next_origin = std::string(settings::kServiceOrigin),
  });
}

}  // namespace kavri
