// The navigation allow-list: decides, for every top-level navigation of the main window, whether it may
// load there.
#pragma once

#include <string>

#include "base/result.h"
#include "url/url.h"

namespace kavri {

// How a refused navigation reaches the system's default handler: the system hand-off in the program, a
// recorder in tests.
class HandOff {
 public:
  virtual ~HandOff() = default;
  virtual Result<void> hand_off_url(std::string url) = 0;
};

// True when the navigation may load in the window: the local schemes (data:, about:, the asset scheme),
// the local asset origin exactly as this platform serves it, http and https on the service host and
// the gateway domains, and blob: URLs whose origin is one of those. Decides only, and allocates nothing
// but to read a blob URL's origin: the page guard asks it in the page process, where nothing may be
// handed off.
bool is_navigation_allowed(const url::Url& target);

// The window's decision: is_navigation_allowed, and for a refused http, https, mailto or tel URL the
// hand-off of its serialisation (result discarded) before this returns false.
bool allow_navigation(const url::Url& target, HandOff& hand_off);

}  // namespace kavri
