// The GTK backend's application state, behind the shell's App handle.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/command_bridge.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/shell.h"
#include "shell/worker_pool.h"

namespace kavri::shell::gtk {

class WebWindow;

// The isolated script world of the command bridge: pages cannot run code in it.
inline constexpr char kBridgeWorld[] = "kavri-bridge";

// Where a web view keeps its window origin, for the asset scheme's answers.
inline constexpr char kOriginKey[] = "kavri-window-origin";

}  // namespace kavri::shell::gtk

namespace kavri::shell {

struct App::State {
  State(AppContext app_context, std::vector<Facility> app_facilities, SetupHook setup_hook);
  ~State();

  AppContext context;
  std::vector<Facility> facilities;
  SetupHook setup;
  CommandBridge bridge{context.permissions, facilities};
  gtk::GObjectPtr<GtkApplication> application;
  gtk::GObjectPtr<WebKitWebContext> web_context;
  gtk::GObjectPtr<WebKitNetworkSession> network_session;  // made with the first window
  std::map<std::string, std::unique_ptr<gtk::WebWindow>, std::less<>> windows;
  // Last, so that it is joined first, while everything its tasks read is still there.
  WorkerPool workers{2};
};

}  // namespace kavri::shell
