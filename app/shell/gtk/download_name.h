// Names for downloaded files: what the page suggests, made safe to use as a file name in the download
// folder, and the numbered variants that keep an earlier file of the same name.
#pragma once

#include <string>
#include <string_view>

namespace kavri::shell::gtk {

// The last path component of the suggestion, without control characters and leading dots; "download"
// when nothing usable is left.
std::string safe_download_name(std::string_view suggested);

// The name for attempt `attempt` at a free name: the name itself first, then " (1)", " (2)" … before its
// extension. The extension is the part from the last dot on, except a leading dot, and ".tar" stays
// with the compression extension after it, so "a.tar.gz" becomes "a (1).tar.gz".
std::string numbered_download_name(std::string_view name, unsigned attempt);

}  // namespace kavri::shell::gtk
