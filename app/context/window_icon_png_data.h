// The 32x32 packaging icon's PNG bytes, compiled into the program when it is built.
#pragma once

#include <cstdint>
#include <span>

namespace kavri {

std::span<const std::uint8_t> window_icon_png_data();

}  // namespace kavri
