// The shell's application on Win32 and WebView2.
#include <windows.h>
#include <objbase.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "shell/shell.h"
#include "shell/win32/app_state.h"
#include "shell/win32/dpi.h"
#include "shell/win32/web_window.h"
#include "base/fatal.h"
#include "base/text_win32.h"

namespace kavri::shell {
namespace win32 {
namespace {

constexpr wchar_t kQueueClass[] = L"KavriMainThreadQueue";
constexpr UINT kRunTasks = WM_APP;

}  // namespace

MainThreadQueue::MainThreadQueue() {
  // A second registration under the same name would fail, so it is done once; a failure here
  // surfaces as the fatal error below.
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &MainThreadQueue::procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kQueueClass;
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
  // A message-only window belongs to the thread that creates it, so its procedure, and with it
  // every task, runs on whichever thread builds this queue.
  window_ = CreateWindowExW(0, kQueueClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                            nullptr);
  if (window_ == nullptr) {
    fatal("cannot create the main thread's task window: " + system_error_text(GetLastError()));
  }
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

MainThreadQueue::~MainThreadQueue() {
  // Cleared first, so that nothing delivered during destruction reaches the queue. Tasks still
  // waiting are dropped unrun.
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
}

// The task is queued before its message is posted, so the wake-up cannot arrive ahead of it.
void MainThreadQueue::post(std::function<void()> task) {
  {
    const std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  PostMessageW(window_, kRunTasks, 0, 0);
}

// Drains the queue, so one message may run several tasks: after three quick posts the first can
// run all three and the other two find nothing. Each task runs outside the lock, or one that posts
// another would block on the mutex.
void MainThreadQueue::run_pending() {
  for (;;) {
    std::function<void()> task;
    {
      const std::lock_guard lock(mutex_);
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

LRESULT CALLBACK MainThreadQueue::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  auto* queue = reinterpret_cast<MainThreadQueue*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == kRunTasks && queue != nullptr) {
    try {
      // A failure ends the drain early; the tasks behind the failed one stay queued until the next
      // kRunTasks arrives.
      queue->run_pending();
    } catch (...) {
      // A task that fails has only its own work undone.
    }
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace win32

// Must run on the main thread, since the queue member makes its window here. The bridge is built
// from the context and facilities members, so both must stay declared before it.
App::State::State(AppContext app_context, std::vector<Facility> app_facilities, SetupHook setup_hook)
    : context(std::move(app_context)), facilities(std::move(app_facilities)), setup(std::move(setup_hook)) {}

// Windows go before the engine objects and the queue they use.
App::State::~State() { windows.clear(); }

Result<void> App::create_window(WindowDescription description) const {
  auto window = win32::WebWindow::open(*state_, std::move(description));
  if (!window) {
    return window.error();
  }
  const std::string label = window.value()->label();
  state_->windows.emplace(label, std::move(window.value()));
  return {};
}

const AppContext& App::context() const { return state_->context; }

Error Builder::run(AppContext context) && {
  win32::declare_dpi_awareness();
  // The web engine's objects live in this thread's single-threaded apartment.
  if (const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); FAILED(com)) {
    return Error{"cannot initialise COM: " + system_error_text(static_cast<DWORD>(com))};
  }
  auto state = std::make_shared<App::State>(std::move(context), std::move(facilities_), std::move(setup_));
  App app(state);
  for (const WindowConfig& declared : state->context.config.windows) {
    WindowDescription description;
    description.label = declared.label;
    description.page = declared.page;
    if (auto created = app.create_window(std::move(description)); !created) {
      fatal("Failed to setup app: " + created.error().message);
    }
  }
  // Taken out of the state, so it runs at most once and its captures are gone before the event
  // loop starts.
  if (SetupHook hook = std::exchange(state->setup, nullptr); hook) {
    if (auto result = hook(app); !result) {
      fatal("Failed to setup app: error encountered during setup hook: " + result.error().message);
    }
  }
  MSG message;
  BOOL got;
  // GetMessageW gives 0 for WM_QUIT and -1 for an error, so a plain non-zero test would go on
  // dispatching after a failure.
  while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (got < 0) {
    return Error{"the event loop failed: " + system_error_text(GetLastError())};
  }
  state.reset();
  std::exit(0);
}

}  // namespace kavri::shell
