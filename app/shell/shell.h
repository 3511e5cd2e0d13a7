// The application shell: one window type with an embedded web view, behind an interface that knows no
// engine. The program includes only this header; the build picks one backend (shell/gtk, shell/win32).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "context/app_context.h"
#include "shell/result.h"
#include "url/url.h"

namespace kavri::shell {

struct Size {
  std::uint32_t width = 0;  // logical pixels
  std::uint32_t height = 0;
};

// A page's request to run a native command. Window, web view and origin come from the engine, never from
// what the page says.
struct CommandRequest {
  std::string command;  // the command key, e.g. "plugin:opener|open_url"
  std::string payload;  // JSON text
  std::string window_label;
  std::string webview_label;
  std::string origin;  // the requesting document's origin
};

// A facility adds commands and a script that runs in every new document before the page's own scripts.
// Its commands run on the shell's workers, and only once the permission tables grant the request.
struct Facility {
  std::string name;
  std::string init_script;
  std::vector<std::string> commands;
  std::function<Result<std::string>(const CommandRequest&)> handle;
};

// Called on the main thread before every top-level navigation of the main frame; false cancels it.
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

  Result<void> create_window(WindowDescription description) const;
  const AppContext& context() const;

 private:
  std::shared_ptr<State> state_;
};

using SetupHook = std::function<Result<void>(App&)>;

class Builder {
 public:
  Builder();  // the shell's defaults
  Builder& facility(Facility facility);
  Builder& setup(SetupHook hook);

  // Builds the application and runs its event loop on the calling thread. Comes back only when building
  // or starting the application fails, with the shell's error.
  Error run(AppContext context) &&;

 private:
  std::vector<Facility> facilities_;
  SetupHook setup_;
};

}  // namespace kavri::shell
