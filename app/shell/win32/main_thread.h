// Engine::after_event on Win32: tasks for the main thread, which alone may touch windows and the web
// engine, posted from any thread. A message-only window wakes the loop for them.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>

#include "base/handle_win32.h"

namespace kavri::shell::win32 {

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

  Handle<HWND, DestroyWindow> window_;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool running_ = false;  // a task is running: main thread only
};

}  // namespace kavri::shell::win32
