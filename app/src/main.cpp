// Kavri's entry point: the shell with the hand-off facility and the setup hook, run with the context
// built on its own thread.
#include <utility>

#include "base/fatal.h"
#include "context/app_context.h"
#include "context/asset_store.h"
#include "shell/shell.h"
#include "src/hand_off.h"
#include "src/main_window.h"
#include "src/startup.h"

int main() {
  kavri::shell::Builder builder;
  builder.facility(kavri::hand_off_facility()).setup(kavri::setup_main_window);
  kavri::AppContext context = kavri::build_context_on_own_thread(kavri::AssetStore::builtin());
  const kavri::Error error = std::move(builder).run(std::move(context));
  kavri::fatal("error while running Kavri: " + error.message);
}
