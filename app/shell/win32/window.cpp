#include "shell/win32/window.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "base/fatal.h"
#include "base/text_win32.h"
#include "context/window_icon_win32.h"
#include "shell/win32/dpi.h"
#include "shell/win32/window_class.h"

namespace kavri::shell::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"KavriWindow";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kExStyle = 0;

}  // namespace

Result<std::unique_ptr<shell::Window>> Window::open(App::State& state, Engine& engine,
                                                    WindowDescription description, StartPage start) {
  std::unique_ptr<Window> window(new Window(state, engine, std::move(description), std::move(start)));
  if (auto made = window->create(); !made) {
    return made.error();
  }
  // The window exists but is not shown yet: without a runtime it is discarded unseen.
  if (auto prepared = window->web_view_.prepare(); !prepared) {
    return prepared.error();
  }
  window->show();
  std::optional<Result<void>> outcome;
  if (auto started = window->web_view_.start([&outcome](Result<void> made) { outcome = std::move(made); });
      !started) {
    return started.error();
  }
  // The engine answers through this loop.
  if (auto ran = run_messages_until([&outcome] { return outcome.has_value(); }); !ran) {
    return ran.error();
  }
  if (!*outcome) {
    return outcome->error();
  }
  // Closed by the user while its web view was being made: nothing to keep.
  if (!window->is_open()) {
    return std::unique_ptr<shell::Window>();
  }
  return std::unique_ptr<shell::Window>(std::move(window));
}

Window::Window(App::State& state, Engine& engine, WindowDescription description, StartPage start)
    : state_(state),
      label_(description.label),
      title_(to_wide(description.title)),
      inner_size_(description.inner_size),
      min_inner_size_(description.min_inner_size),
      icon_(state.context.default_window_icon),
      web_view_(state, engine, *this, std::move(description), std::move(start)) {}

// The web view, then the window and its icons, go with their members; the window's last messages go to
// the default procedure.
Window::~Window() {
  if (window_) {
    SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
  }
}

Result<void> Window::create() {
  // Until the web view is there, the window shows the system's window colour.
  register_window_class(kWindowClass, &Window::procedure, COLOR_WINDOW, CS_HREDRAW | CS_VREDRAW);
  window_.reset(CreateWindowExW(kExStyle, kWindowClass, title_.c_str(), kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr),
                                nullptr));
  if (!window_) {
    return Error{"cannot create the window: " + system_error_text(GetLastError())};
  }
  // Messages before this one go to the default procedure.
  SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  const UINT dpi = dpi_of(window_.get());
  const SIZE outer =
      outer_size(scale(inner_size_.width, dpi), scale(inner_size_.height, dpi), kStyle, kExStyle, dpi);
  SetWindowPos(window_.get(), nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  set_icons(dpi);
  return {};
}

void Window::show() {
  ShowWindow(window_.get(), SW_SHOWNORMAL);
  SetForegroundWindow(window_.get());
}

bool Window::is_minimised() const { return IsIconic(window_.get()) != FALSE; }

RECT Window::client_area() const {
  RECT client{};
  GetClientRect(window_.get(), &client);
  return client;
}

// The context's default icon as the big and the small icon at the sizes the system asks for at `dpi`.
// The context's image is the executable's icon group at the system's size; each icon here is the group's
// own image of its size, so that a size the group holds is never scaled from another. The old ones go
// once the window shows the new.
void Window::set_icons(UINT dpi) {
  if (!icon_) {
    return;
  }
  Handle<HICON, DestroyIcon> big = load_window_icon(metric_at(SM_CXICON, dpi));
  Handle<HICON, DestroyIcon> small = load_window_icon(metric_at(SM_CXSMICON, dpi));
  if (big) {
    SendMessageW(window_.get(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big.get()));
    big_icon_ = std::move(big);
  }
  if (small) {
    SendMessageW(window_.get(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small.get()));
    small_icon_ = std::move(small);
  }
}

LRESULT Window::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      web_view_.resized(wparam == SIZE_MINIMIZED);
      return 0;
    case WM_MOVE:
      web_view_.moved();
      return 0;
    case WM_SETFOCUS:
      web_view_.focused();
      return 0;
    case WM_GETMINMAXINFO: {
      // The minimum client area, in logical pixels at the window's current DPI.
      const UINT dpi = dpi_of(window_.get());
      const SIZE minimum = outer_size(scale(min_inner_size_.width, dpi), scale(min_inner_size_.height, dpi),
                                      kStyle, kExStyle, dpi);
      // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries its record's address in lparam.
      auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
      limits->ptMinTrackSize = POINT{minimum.cx, minimum.cy};
      return 0;
    }
    case WM_DPICHANGED: {
      // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries its rectangle's address in lparam.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window_.get(), nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      // The message carries the window's new DPI, which is the window's from now on.
      set_icons(HIWORD(wparam));
      return 0;
    }
    case WM_CLOSE:
      // A page with unsaved changes is asked first; the window is closed again once the page has gone.
      return web_view_.may_close() ? DefWindowProcW(window_.get(), message, wparam, lparam) : 0;
    case WM_ENDSESSION:
      // The session ends: so does the program, at once and normally, every window closed as the user
      // closes one. Nothing of this object is touched after the call.
      if (wparam) {
        state_.close_all_windows();
      }
      return 0;
    case WM_DESTROY:
      // Later messages of this window (WM_NCDESTROY) go to the default procedure.
      SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
      // The system is destroying the window already.
      static_cast<void>(window_.release());
      // Ends this object: nothing of it is touched after the call. Closed while its web view is made, it is
      // not among the windows yet, and open sees it closed.
      state_.window_closed(label_);
      return 0;
    default:
      return DefWindowProcW(window_.get(), message, wparam, lparam);
  }
}

// A message that fails leaves the window and its web view in a state nothing knows: the program does
// not go on from it.
LRESULT CALLBACK Window::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the window's user data holds this object's address.
  auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) {
    return DefWindowProcW(window, message, wparam, lparam);
  }
  try {
    return self->handle_message(message, wparam, lparam);
  } catch (const std::exception& error) {
    fatal("the window failed on message " + std::to_string(message) + ": " + error.what());
  } catch (...) {
    fatal("the window failed on message " + std::to_string(message));
  }
}

Result<void> run_messages_until(const std::function<bool()>& done) {
  std::optional<int> quit;
  MSG message;
  while (!done()) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) {
      return Error{"the event loop failed: " + system_error_text(GetLastError())};
    }
    if (got == 0) {
      quit = static_cast<int>(message.wParam);
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (quit) {
    PostQuitMessage(*quit);
  }
  return {};
}

}  // namespace kavri::shell::win32
