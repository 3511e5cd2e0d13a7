// The asset scheme in WebKitGTK: kavri://localhost/... answered from the context's store.
#pragma once

#include <webkit/webkit.h>

#include "shell/app_state.h"

namespace kavri::shell::gtk {

// Where a web view keeps its window origin, which the scheme's answers to its requests carry.
inline constexpr char kOriginKey[] = "kavri-window-origin";

// Registers the scheme on the web context, before any web view exists.
void register_asset_scheme(App::State& state, WebKitWebContext* context);

}  // namespace kavri::shell::gtk
