// The application shell: one kind of window, filled by an embedded web view, behind an interface that
// knows no engine. The program includes only this header; the build picks one backend (shell/gtk,
// shell/win32), which implements Builder::run and App.
//
// Shape of a run: the program fills a Builder (facilities, setup hook) and runs it with the AppContext.
// The backend builds the application, serves the asset scheme from the context's store, starts the
// event loop on the calling thread and, once the loop is ready, calls the setup hook, which opens the
// windows: the shell opens none of its own. Every window's web view gets, in every new document, the bridge's
// page-side entry point `window.__KAVRI__.invoke(command, payload)` and the facilities' scripts; every
// top-level navigation goes through the window's navigation handler; new-window requests are swallowed.
// Asset requests are answered from a small worker pool; no command is granted to any page, so every
// command request is answered with the refusal text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "context/app_context.h"
#include "url/url.h"

namespace kavri::shell {

struct Size {
  std::uint32_t width = 0;  // logical pixels
  std::uint32_t height = 0;
};

// A page's request to run a native command. The origin comes from the engine, never from what the page
// says.
struct CommandRequest {
  std::string command;  // the command key: the command group's name, "|", the command's name
  std::string origin;   // the requesting document's origin
};

// A facility adds a script that runs in every new document before the page's own scripts.
struct Facility {
  std::string init_script;
};

// Called on the main thread for every top-level navigation of the window, redirects included; false
// cancels it. Sub-frame navigations never reach it.
using NavigationHandler = std::function<bool(const url::Url&)>;

struct WindowDescription {
  std::string label;
  std::string page;  // a built-in page, relative to the asset origin ("index.html" opens the bare origin)
  std::string title;
  std::string user_agent;
  NavigationHandler on_navigation;
  Size inner_size;
  Size min_inner_size;
};

// The running application: a cheap handle, copyable, valid while the event loop runs.
class App {
 public:
  struct State;
  explicit App(std::shared_ptr<State> state) : state_(std::move(state)) {}

  // Creates a window with its web view and shows it. Fails when the label is invalid or taken, the
  // profile folder cannot be made, or the system refuses the window.
  Result<void> create_window(WindowDescription description) const;
  const AppContext& context() const;
  // Runs `task` on the main thread once the engine's current event has been answered, in the order
  // posted: for work that may wait or show the system's UI, which must not run inside an engine's event
  // handler. A task deals with its own failures: one that lets a failure out ends the program.
  void after_event(std::function<void()> task) const;

 private:
  std::shared_ptr<State> state_;
};

using SetupHook = std::function<Result<void>(App&)>;

// The engine's observer: the events of shell/observer.h, with what that engine lets it do (for GTK,
// shell/gtk/observer.h).
class EngineObserver;

// What the test build has the engine do otherwise, in plain sight; the program leaves all of it as it is.
// The GTK engine's: the Windows test build needs none of it.
struct TestSettings {
  // A certificate (a PEM file) that the engine trusts for trusted_hosts, beside the system's trust: the
  // local test service's. None when empty.
  std::string trusted_certificate;
  std::vector<std::string> trusted_hosts;
  // The engine's stand-in camera and microphone in place of the machine's, which test machines lack.
  bool stand_in_media_devices = false;
};

class Builder {
 public:
  Builder() = default;  // the shell's defaults: no facility, no setup hook
  Builder& facility(Facility facility);
  Builder& setup(SetupHook hook);
  // The one observer of the running application: the test build's. The program has none.
  Builder& observer(std::shared_ptr<EngineObserver> observer);
  // The test build's settings; the program sets none.
  Builder& test_settings(TestSettings settings);

  // Builds the application and runs its event loop on the calling thread. When the loop ends normally
  // (the last window closed) the process exits from here with status 0; so this comes back only when
  // building or starting the application fails, with the shell's error. A setup hook that fails ends
  // the program with a fatal report.
  Error run(AppContext context) &&;

 private:
  std::vector<Facility> facilities_;
  SetupHook setup_;
  std::shared_ptr<EngineObserver> observer_;
  TestSettings test_settings_;
};

}  // namespace kavri::shell
