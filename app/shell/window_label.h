// Window labels, the shell's identity for a window: ASCII letters, digits and "-", "/", ":", "_".
#pragma once

#include <string_view>

#include "base/result.h"

namespace kavri::shell {

// Success when `label` may name a new window; `taken` says whether a window already has it.
Result<void> check_new_window_label(std::string_view label, bool taken);

}  // namespace kavri::shell
