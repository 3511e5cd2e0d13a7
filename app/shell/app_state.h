// The running application behind the shell's App handle: one engine-neutral state, with the engine's own
// part beside it. Each backend supplies the engine (its application, event loop and kind of window);
// everything else is written once, in app.cpp.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "shell/command_bridge.h"
#include "shell/shell.h"
#include "shell/worker_pool.h"

namespace kavri::shell {

// A top-level window with its web view, as an engine makes it. The state owns it; when the user closes
// it, the window tells the state, which ends it.
class Window {
 public:
  Window() = default;
  virtual ~Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
};

// Where a new window's web view starts: the URL of its built-in page, and that URL's origin, which the
// asset origin's answers carry. The origin does not follow later navigations.
struct StartPage {
  std::string url;
  std::string origin;
};

class Engine {
 public:
  Engine() = default;
  virtual ~Engine() = default;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Makes the window and its web view on `start` and shows it. The label has been checked already.
  virtual Result<std::unique_ptr<Window>> open_window(WindowDescription description, StartPage start) = 0;
  // Runs the event loop on the calling thread and calls `ready` once, when the loop is ready. Comes back
  // when the loop has ended: normally once the last window is gone, or with the engine's error.
  virtual Result<void> run(std::function<void()> ready) = 0;
  // The last window is gone: the loop is to end.
  virtual void quit() = 0;
  // The one way onto the main thread, for App::after_event and for the workers' answers: runs `task` on
  // the main thread once the engine's current event has been answered, in the order posted. Safe on any
  // thread. A task deals with its own failures: one that lets a failure out leaves what it owed undone,
  // and ends the program through the fatal report.
  // NOLINTNEXTLINE(performance-unnecessary-value-param): by value, as the engines that keep it take it.
  virtual void after_event(std::function<void()> task) = 0;
};

struct App::State {
  State(AppContext app_context, std::vector<Facility> app_facilities, SetupHook setup_hook,
        std::shared_ptr<EngineObserver> app_observer);
  ~State();
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  Result<void> create_window(WindowDescription description);
  // Another start of the program handed over to this one: a window like the first that the program
  // opened, under a label of its own.
  Result<void> open_another_window();
  // Called by a window that the user closed, on the main thread: ends it, and the loop with the last one.
  void window_closed(std::string_view label);
  // The program is asked to end: every window closes, as if the user had closed it.
  void close_all_windows();
  void end_loop();

  AppContext context;
  std::vector<Facility> facilities;
  SetupHook setup;
  std::shared_ptr<EngineObserver> observer;  // none in the program
  TestSettings test_settings;                // none set in the program
  CommandBridge bridge;
  std::unique_ptr<Engine> engine;
  // After the engine, so that they go before the engine objects they use.
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows;
  std::optional<WindowDescription> first_window;
  // Last, so that it is joined first, while everything its tasks read is still there.
  WorkerPool workers{2};
};

// Each backend's engine, made once the state exists and before anything else of the shell runs.
Result<std::unique_ptr<Engine>> make_engine(App::State& state);

// The start page of a built-in page: "index.html" opens the bare asset origin, any other page is
// resolved against it.
Result<StartPage> start_page(std::string_view page);

}  // namespace kavri::shell
