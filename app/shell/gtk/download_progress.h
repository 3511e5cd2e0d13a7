// How far a download has come, as its notice says it: "3.2 MB of 64.0 MB", or "3.2 MB" alone when the
// server does not say how much is coming (expected 0). Sizes in the desktop's decimal units.
#pragma once

#include <cstdint>
#include <string>

namespace kavri::shell::gtk {

std::string download_progress(std::uint64_t received, std::uint64_t expected);

}  // namespace kavri::shell::gtk
