// What the window and the page guard, a module that the web engine loads into each page process, share.
#pragma once

namespace kavri::shell::gtk {

// A main frame's document request that the allow-list refuses is turned by the guard into a request for
// this scheme, which nothing serves, followed by the original URI escaped: it fails in the engine, and
// the window, seeing the failure, hands the original off.
inline constexpr char kStoppedScheme[] = "kavri-stopped";

}  // namespace kavri::shell::gtk
