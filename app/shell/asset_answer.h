// The answer that a request of the asset origin gets, on either engine. A failure to make it is that
// request's alone: the request gets an error answer with nothing in it, and the program goes on.
#pragma once

#include <utility>

#include "assets/asset_handler.h"

namespace kavri::shell {

inline constexpr int kAssetFailedStatus = 500;

// What answer() gives, or the error answer when it fails; on a worker, so nothing escapes it.
template <typename Answer>
assets::Response asset_answer(Answer&& answer) noexcept {
  try {
    return std::forward<Answer>(answer)();
  } catch (...) {
    return assets::Response{.status = kAssetFailedStatus, .headers = {}, .body = {}};
  }
}

}  // namespace kavri::shell
