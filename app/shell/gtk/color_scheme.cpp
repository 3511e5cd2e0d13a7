/*
 * Maps the portal's number with a switch whose default gathers 0 and every unknown value.
 */
#include "shell/gtk/color_scheme.h"

namespace kavri::shell::gtk {

std::optional<bool> desktop_prefers_dark(std::uint32_t color_scheme) {
  switch (color_scheme) {
    case 1:
      return true;
    case 2:
      return false;
    default:
      return std::nullopt;
  }
}

}  // namespace kavri::shell::gtk
