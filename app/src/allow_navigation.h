// The navigation allow-list: decides, for every top-level navigation of the main window, whether it may
// load there.
#pragma once

#include <string>

#include "shell/result.h"
#include "url/url.h"

namespace kavri {

// How a refused navigation reaches the system's default handler: the hand-off facility in the program,
// a recorder in tests.
class HandOff {
 public:
  virtual ~HandOff() = default;
  virtual Result<void> hand_off_url(std::string url) = 0;
};

// True when the navigation may proceed in the window. A refused http, https, mailto or tel URL has been
// handed off (its serialisation, result discarded) before this returns false. Allocates nothing on the
// allowed path.
bool allow_navigation(const url::Url& target, HandOff& hand_off);

}  // namespace kavri
