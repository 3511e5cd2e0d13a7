/*
 * Turns byte counts into short decimal text: a count is scaled and rounded with integers alone,
 * and the two texts are joined when the total is known.
 */
#include "shell/gtk/download_progress.h"

#include <array>
#include <cstdio>

namespace kavri::shell::gtk {
namespace {

std::string size(std::uint64_t bytes) {
  if (bytes < 1000) {
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  }
  constexpr std::array<const char*, 5> kUnits = {"kB", "MB", "GB", "TB", "PB"};
  // Tenths of the unit, rounded, so that 999 950 bytes reads "1.0 MB" and not "1000.0 kB".
  std::size_t unit = 0;
  std::uint64_t scale = 1000;
  // Rounds just as the division into tenths does, half a tenth upwards: 999 949 stays "999.9 kB",
  // while 999 950 moves on to MB. PB is the last unit, so larger counts get a longer number there.
  while (unit + 1 < kUnits.size() && (bytes + scale / 20) / scale >= 1000) {
    ++unit;
    scale *= 1000;
  }
  const std::uint64_t tenths = (bytes + scale / 20) / (scale / 10);
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%llu.%llu %s", static_cast<unsigned long long>(tenths / 10),
                static_cast<unsigned long long>(tenths % 10), kUnits[unit]);
  return text.data();
}

}  // namespace

std::string download_progress(std::uint64_t received, std::uint64_t expected) {
  if (expected == 0) {
    return size(received);
  }
  return size(received) + " of " + size(expected);
}

}  // namespace kavri::shell::gtk
