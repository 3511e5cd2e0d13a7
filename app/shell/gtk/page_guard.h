// The engine's side of the page guard: a module that the web engine loads into each page process,
// where it stops a main frame's document request that the window would refuse before the request is
// sent. The program builds it with its decision (kavri_add_page_guard in the shell's CMake).
#pragma once

#include "url/url.h"

namespace kavri::shell::gtk {

// The module's file, in lib/kavri beside the program's folder.
inline constexpr char kPageGuardModule[] = "kavri-page-guard.so";

// A main frame's document request that the decision refuses is turned by the guard into a request for
// this scheme, which nothing serves, followed by the original URI escaped: it fails in the engine, and
// the window, seeing the failure, hands the original off.
inline constexpr char kStoppedScheme[] = "kavri-stopped";

// Whether the window may load a main frame's document: the program's decision, which the module is
// linked with. It runs in the page process, so it decides only and hands nothing off.
using PageGuardDecision = bool (*)(const url::Url& target);
extern const PageGuardDecision kPageGuardDecision;

}  // namespace kavri::shell::gtk
