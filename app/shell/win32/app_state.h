// The Win32 backend's application state, behind the shell's App handle.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/command_bridge.h"
#include "shell/shell.h"
#include "shell/worker_pool.h"

namespace kavri::shell::win32 {

class WebWindow;

// Tasks that worker threads hand back to the main thread, which alone may touch windows and the web
// engine. A message-only window wakes the loop for them.
class MainThreadQueue {
 public:
  MainThreadQueue();
  ~MainThreadQueue();
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;

  // Safe on any thread.
  void post(std::function<void()> task);

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
  void run_pending();

  HWND window_ = nullptr;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace kavri::shell::win32

namespace kavri::shell {

struct App::State {
  State(AppContext app_context, std::vector<Facility> app_facilities, SetupHook setup_hook);
  ~State();

  AppContext context;
  std::vector<Facility> facilities;
  SetupHook setup;
  CommandBridge bridge{context.permissions, facilities};
  std::map<std::string, std::unique_ptr<win32::WebWindow>, std::less<>> windows;
  win32::MainThreadQueue main_thread;
  // Last, so that it is joined first, while everything its tasks read is still there.
  WorkerPool workers{2};
};

}  // namespace kavri::shell
