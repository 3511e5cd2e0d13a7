/*
 * Assembles the shell, builds its context and runs it, ending the process when the run returns.
 */
#include "src/program.h"

#include <utility>

#include "base/fatal.h"
#include "context/app_context.h"
#include "context/asset_store.h"
#include "src/hand_off.h"
#include "src/main_window.h"
#include "src/startup.h"

namespace kavri {

void run_program(shell::Builder builder) {
  builder.facility(hand_off_facility()).setup(setup_main_window);
  AppContext context = build_context_on_own_thread(AssetStore::builtin());
  // run yields an Error and no success value, so any return is fatal.
  const Error error = std::move(builder).run(std::move(context));
  fatal("error while running Kavri: " + error.message);
}

}  // namespace kavri
