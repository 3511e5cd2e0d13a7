// Start-up's one thread of its own: the context is built on it, with a larger stack than the main
// thread's, and handed back once the thread has ended.
#pragma once

#include "context/app_context.h"
#include "context/asset_store.h"

namespace kavri {

// Runs build_app_context on a new thread with the larger stack and joins it. A thread that cannot be
// started ends the program with a fatal report.
AppContext build_context_on_own_thread(AssetStore assets);

}  // namespace kavri
