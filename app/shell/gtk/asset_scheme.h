// The asset scheme in WebKitGTK: kavri://localhost/... answered from the context's store.
#pragma once

#include <webkit/webkit.h>

#include "shell/app_state.h"

namespace kavri::shell::gtk {

// Registers the scheme on the web context, before any web view exists.
void register_asset_scheme(App::State& state, WebKitWebContext* context);

}  // namespace kavri::shell::gtk
