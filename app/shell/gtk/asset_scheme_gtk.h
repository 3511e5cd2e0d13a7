// The asset scheme in WebKitGTK: kavri://localhost/... answered from the context's store.
#pragma once

#include <string>
#include <string_view>

#include "shell/gtk/app_state.h"

namespace kavri::shell::gtk {

// Registers the scheme on the state's web context, before any web view exists.
void register_asset_scheme(App::State& state);

// The URL that opens a built-in page: "index.html" is the bare origin, anything else is resolved
// against it.
std::string asset_url(std::string_view page);

}  // namespace kavri::shell::gtk
