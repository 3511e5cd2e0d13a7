// What the shell does the same on every engine: the builder, the state's life, window creation and the
// moment the loop is ready.
#include <cstdlib>
#include <string>
#include <utility>

#include "base/fatal.h"
#include "build_settings.h"
#include "shell/app_state.h"
#include "shell/origin.h"
#include "shell/shell.h"
#include "shell/window_label.h"
#include "url/url.h"

namespace kavri::shell {
namespace {

// The loop is ready: the setup hook, once. The shell opens no window of its own.
void on_ready(App& app, App::State& state) {
  if (SetupHook hook = std::exchange(state.setup, nullptr); hook) {
    if (auto result = hook(app); !result) {
      fatal("Failed to setup app: error encountered during setup hook: " + result.error().message);
    }
  }
}

}  // namespace

App::State::State(AppContext app_context, std::vector<Facility> app_facilities, SetupHook setup_hook,
                  std::shared_ptr<EngineObserver> app_observer)
    : context(std::move(app_context)),
      facilities(std::move(app_facilities)),
      setup(std::move(setup_hook)),
      observer(std::move(app_observer)) {}

// Windows first, while the engine they were made by still exists.
App::State::~State() { windows.clear(); }

void App::State::window_closed(std::string_view label) {
  if (const auto found = windows.find(label); found != windows.end()) {
    // The map lets go first, so that the window finds itself gone if anything calls back while it ends.
    const std::unique_ptr<Window> closed = std::move(found->second);
    windows.erase(found);
  }
  if (windows.empty()) {
    end_loop();
  }
}

Result<StartPage> start_page(std::string_view page) {
  const std::string root = std::string(settings::kAssetOrigin) + "/";
  const auto base = url::parse(root);
  const auto start = page == "index.html" ? base : base ? url::parse(page, &*base) : std::nullopt;
  if (!start) {
    return Error{"invalid page \"" + std::string(page) + "\""};
  }
  return StartPage{.url = std::string(start->href()), .origin = origin_of(*start)};
}

void App::State::close_all_windows() {
  if (windows.empty()) {
    end_loop();  // asked before the first window: the loop ends all the same
  }
  // Each window goes as a closed one does, the last ending the loop.
  while (!windows.empty()) {
    window_closed(std::string(windows.begin()->first));
  }
}

// What a window's handlers hold (the running application among them) goes with the last window.
void App::State::end_loop() {
  first_window.reset();
  if (engine) {
    engine->quit();
  }
}

Result<void> App::State::open_another_window() {
  if (!first_window) {
    return Error{"no window is open yet"};
  }
  WindowDescription description = *first_window;
  for (unsigned number = 2; windows.contains(description.label); ++number) {
    description.label = first_window->label + "-" + std::to_string(number);
  }
  return create_window(std::move(description));
}

Result<void> App::create_window(WindowDescription description) const {
  return state_->create_window(std::move(description));
}

Result<void> App::State::create_window(WindowDescription description) {
  std::string label = description.label;
  if (auto checked = check_new_window_label(label, windows.contains(label)); !checked) {
    return checked.error();
  }
  auto start = start_page(description.page);
  if (!start) {
    return start.error();
  }
  if (!first_window) {
    first_window = description;
  }
  auto window = engine->open_window(std::move(description), std::move(start.value()));
  if (!window) {
    return window.error();
  }
  // Closed by the user while it was being made: the loop ends as after any last window.
  if (!window.value()) {
    return {};
  }
  windows.emplace(std::move(label), std::move(window.value()));
  return {};
}

const AppContext& App::context() const { return state_->context; }

void App::after_event(std::function<void()> task) const { state_->engine->after_event(std::move(task)); }

Builder& Builder::facility(Facility facility) {
  facilities_.push_back(std::move(facility));
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

Builder& Builder::observer(std::shared_ptr<EngineObserver> observer) {
  observer_ = std::move(observer);
  return *this;
}

Builder& Builder::test_settings(TestSettings settings) {
  test_settings_ = std::move(settings);
  return *this;
}

Error Builder::run(AppContext context) && {
  auto state = std::make_shared<App::State>(std::move(context), std::move(facilities_), std::move(setup_),
                                            std::move(observer_));
  state->test_settings = std::move(test_settings_);
  auto engine = make_engine(*state);
  if (!engine) {
    return engine.error();
  }
  state->engine = std::move(engine.value());
  const auto ready = [&state] {
    App app(state);
    on_ready(app, *state);
  };
  if (auto ran = state->engine->run(ready); !ran) {
    return ran.error();
  }
  state.reset();
  std::exit(0);
}

}  // namespace kavri::shell
