// The shell's application on GTK 4 and WebKitGTK 6.0.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "shell/gtk/app_state.h"
#include "shell/gtk/asset_scheme_gtk.h"
#include "shell/gtk/page_guard.h"
#include "shell/gtk/web_window.h"
#include "shell/shell.h"
#include "base/fatal.h"

namespace kavri::shell {

App::State::State(AppContext app_context, std::vector<Facility> app_facilities, SetupHook setup_hook)
    : context(std::move(app_context)), facilities(std::move(app_facilities)), setup(std::move(setup_hook)) {}

// Windows go before the application and the engine objects they use.
App::State::~State() { windows.clear(); }

Result<void> App::create_window(WindowDescription description) const {
  auto window = gtk::WebWindow::open(*state_, std::move(description));
  if (!window) {
    return window.error();
  }
  const std::string label = window.value()->label();
  state_->windows.emplace(label, std::move(window.value()));
  return {};
}

const AppContext& App::context() const { return state_->context; }

namespace {

using GText = std::unique_ptr<char, gtk::GFreeDeleter>;

// The page guard is in lib/kavri beside the program's folder, wherever the program was put.
Result<std::string> page_guard_folder() {
  const GText program(g_file_read_link("/proc/self/exe", nullptr));
  if (!program) {
    return Error{"cannot find the program's own path"};
  }
  const GText folder(g_path_get_dirname(program.get()));
  const GText guard_folder(g_build_filename(folder.get(), "..", "lib", "kavri", nullptr));
  const GText guard(g_build_filename(guard_folder.get(), gtk::kPageGuardModule, nullptr));
  if (!g_file_test(guard.get(), G_FILE_TEST_IS_REGULAR)) {
    return Error{"the page guard " + std::string(guard.get()) + " is missing"};
  }
  return std::string(guard_folder.get());
}

// The loop is ready: first the windows the configuration declares, then the setup hook, once.
void on_activate(GApplication* /*application*/, gpointer data) noexcept {
  auto& state = *static_cast<std::shared_ptr<App::State>*>(data);
  App app(state);
  for (const WindowConfig& declared : state->context.config.windows) {
    WindowDescription description{
        .label = declared.label,
        .page = declared.page,
        .title = state->context.config.identity.product_name.value_or(""),
        .user_agent = {},  // the engine's own
        .on_navigation = {},
        .inner_size = {.width = 800, .height = 600},
        .min_inner_size = {},
    };
    if (auto created = app.create_window(std::move(description)); !created) {
      fatal("Failed to setup app: " + created.error().message);
    }
  }
  if (SetupHook hook = std::exchange(state->setup, nullptr); hook) {
    if (auto result = hook(app); !result) {
      fatal("Failed to setup app: error encountered during setup hook: " + result.error().message);
    }
  }
}

}  // namespace

Error Builder::run(AppContext context) && {
  if (!gtk_init_check()) {
    return Error{"cannot open a display"};
  }
  auto state = std::make_shared<App::State>(std::move(context), std::move(facilities_), std::move(setup_));
  const std::string& identifier = state->context.config.identity.identifier;
  if (!g_application_id_is_valid(identifier.c_str())) {
    return Error{"invalid application identifier \"" + identifier + "\""};
  }
  // The program name becomes the window's class on X11, which the desktop entry's StartupWMClass names.
  g_set_prgname(identifier.c_str());
  // No single-instance lock: every start is its own process with its own window.
  state->application = gtk::GObjectPtr<GtkApplication>::adopt(
      gtk_application_new(identifier.c_str(), G_APPLICATION_NON_UNIQUE));
  // Without the guard a refused link would reach its server before the window stops it.
  const auto guard = page_guard_folder();
  if (!guard) {
    return guard.error();
  }
  state->web_context = gtk::GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new());
  webkit_web_context_set_web_process_extensions_directory(state->web_context.get(), guard.value().c_str());
  gtk::register_asset_scheme(*state);

  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(state->application.get()), nullptr, &error)) {
    Error failure{std::string("cannot register the application: ") + error->message};
    g_error_free(error);
    return failure;
  }
  const gtk::SignalConnection activate(state->application.get(), "activate", G_CALLBACK(on_activate), &state);
  // No arguments reach the application: the program has no options, and GLib's own stay off too.
  const int status = g_application_run(G_APPLICATION(state->application.get()), 0, nullptr);
  if (status != 0) {
    return Error{"the event loop ended with status " + std::to_string(status)};
  }
  state.reset();
  std::exit(0);
}

}  // namespace kavri::shell
