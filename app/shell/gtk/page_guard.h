// The shell's side of the page guard: a module that the program supplies and the web engine loads into
// each page process, where it stops a main frame's document request that the window would refuse before
// the request is sent.
#pragma once

namespace kavri::shell::gtk {

// The module's file, in lib/kavri beside the program's folder.
inline constexpr char kPageGuardModule[] = "kavri-page-guard.so";

// A main frame's document request that the allow-list refuses is turned by the guard into a request for
// this scheme, which nothing serves, followed by the original URI escaped: it fails in the engine, and
// the window, seeing the failure, hands the original off.
inline constexpr char kStoppedScheme[] = "kavri-stopped";

}  // namespace kavri::shell::gtk
