// The Win32 + WebView2 engine: the thread's message loop, its COM apartment, and the queue by which
// workers hand answers back to it.
#pragma once

#include <functional>
#include <memory>

#include "base/result.h"
#include "shell/app_state.h"
#include "shell/win32/main_thread.h"

namespace kavri::shell::win32 {

class Engine final : public shell::Engine {
 public:
  explicit Engine(App::State& state) : state_(state) {}

  Result<std::unique_ptr<shell::Window>> open_window(WindowDescription description, StartPage start) override;
  Result<void> run(std::function<void()> ready) override;
  void quit() override;
  // Through the main thread's queue: WebView2 does not support a handler that waits or shows modal UI.
  void after_event(std::function<void()> task) override { main_thread_.post(std::move(task)); }

 private:
  App::State& state_;
  MainThreadQueue main_thread_;
};

}  // namespace kavri::shell::win32
