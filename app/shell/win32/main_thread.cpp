#include "shell/win32/main_thread.h"

#include <exception>
#include <string>
#include <utility>

#include "base/fatal.h"
#include "base/text_win32.h"

namespace kavri::shell::win32 {
namespace {

constexpr wchar_t kQueueClass[] = L"KavriMainThreadQueue";
constexpr UINT kRunTasks = WM_APP;

}  // namespace

MainThreadQueue::MainThreadQueue() {
  static const bool kRegistered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &MainThreadQueue::procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kQueueClass;
    return RegisterClassExW(&wc) != 0;
  }();
  (void)kRegistered;
  window_.reset(CreateWindowExW(0, kQueueClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr));
  if (!window_) {
    fatal("cannot create the main thread's task window: " + system_error_text(GetLastError()));
  }
  SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

// The window goes with its member; no message that it still gets finds this object.
MainThreadQueue::~MainThreadQueue() { SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0); }

void MainThreadQueue::post(std::function<void()> task) {
  {
    const std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  PostMessageW(window_.get(), kRunTasks, 0, 0);
}

// A task that runs a modal loop (the system's box of a hand-off, a dialog) lets the loop dispatch the
// queue's next wake-up: the tasks behind it wait until it has returned, so that no two hand-offs, nor a
// recovery and a box, run at once.
void MainThreadQueue::run_pending() {
  if (running_) {
    return;
  }
  running_ = true;
  const struct Done {
    bool& running;
    ~Done() { running = false; }
  } done{running_};
  for (;;) {
    std::function<void()> task;
    {
      const std::lock_guard lock(mutex_);
      if (tasks_.empty()) {
        return;
      }
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

LRESULT CALLBACK MainThreadQueue::procedure(HWND window, UINT message, WPARAM wparam,
                                            LPARAM lparam) noexcept {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the window's user data holds the queue's address.
  auto* queue = reinterpret_cast<MainThreadQueue*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == kRunTasks && queue != nullptr) {
    // Engine::after_event's rule: a task that lets a failure out ends the program.
    try {
      queue->run_pending();
    } catch (const std::exception& error) {
      fatal(std::string("a task of the main thread failed: ") + error.what());
    } catch (...) {
      fatal("a task of the main thread failed");
    }
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace kavri::shell::win32
