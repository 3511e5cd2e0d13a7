// What the desktop's settings portal says of light and dark (org.freedesktop.appearance color-scheme).
#pragma once

#include <cstdint>
#include <optional>

namespace kavri::shell::gtk {

// true for dark, false for light; none where the desktop states no preference (0) or says what this
// program does not know, and GTK's own settings hold.
std::optional<bool> desktop_prefers_dark(std::uint32_t color_scheme);

}  // namespace kavri::shell::gtk
