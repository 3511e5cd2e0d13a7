/*
 * Cleans a suggested name byte by byte, and builds numbered variants by splitting a name before
 * its extension. Neither function looks at the disk, so finding a free name is left to the caller.
 */
#include "shell/gtk/download_name.h"

#include <algorithm>

namespace kavri::shell::gtk {
namespace {

// Where the extension of a name starts: npos when it has none.
std::size_t extension_start(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) {
    return std::string_view::npos;
  }
  constexpr std::string_view kTar = ".tar";
  // Something must stand before ".tar": "a.tar.gz" splits at 1, but ".tar.gz" at its last dot, 4.
  if (dot >= kTar.size() + 1 && name.substr(dot - kTar.size(), kTar.size()) == kTar) {
    return dot - kTar.size();
  }
  return dot;
}

}  // namespace

std::string safe_download_name(std::string_view suggested) {
  if (const std::size_t slash = suggested.find_last_of("/\\"); slash != std::string_view::npos) {
    suggested.remove_prefix(slash + 1);
  }
  std::string name;
  name.reserve(suggested.size());
  for (const char c : suggested) {
    // Where plain char is signed, UTF-8 bytes from 0x80 up would compare as negative and be
    // dropped.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      name += c;
    }
  }
  // A leading dot would hide the file; "." and ".." are no files at all.
  const std::size_t first = name.find_first_not_of(". ");
  name.erase(0, first == std::string::npos ? name.size() : first);
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) {
    name.pop_back();
  }
  return name.empty() ? "download" : name;
}

std::string numbered_download_name(std::string_view name, unsigned attempt) {
  if (attempt == 0) {
    return std::string(name);
  }
  // Without an extension, npos is cut to the full length, so "README" becomes "README (1)".
  const std::size_t split = std::min(extension_start(name), name.size());
  std::string numbered(name.substr(0, split));
  numbered += " (" + std::to_string(attempt) + ")";
  numbered += name.substr(split);
  return numbered;
}

}  // namespace kavri::shell::gtk
