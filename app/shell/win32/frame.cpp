#include "shell/win32/frame.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "base/text_win32.h"
#include "shell/win32/dpi.h"

namespace kavri::shell::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"KavriWindow";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD kExStyle = 0;

// The context's icon as a Windows icon: its pixels with their alpha, and a mask of zeros, since the
// alpha says what shows.
Handle<HICON, DestroyIcon> make_icon(const std::optional<IconImage>& image) {
  if (!image || image->pixels.size() != std::size_t{image->width} * image->height * 4 || image->width == 0) {
    return {};
  }
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = static_cast<LONG>(image->width);
  header.bV5Height = -static_cast<LONG>(image->height);
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  void* bits = nullptr;
  const HDC screen = GetDC(nullptr);
  const Handle<HBITMAP, DeleteObject> color(
      CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0));
  ReleaseDC(nullptr, screen);
  if (!color) {
    return {};
  }
  auto* out = static_cast<std::uint8_t*>(bits);
  for (std::size_t i = 0; i < image->pixels.size(); i += 4) {
    out[i] = image->pixels[i + 2];
    out[i + 1] = image->pixels[i + 1];
    out[i + 2] = image->pixels[i];
    out[i + 3] = image->pixels[i + 3];
  }
  // A bitmap made without bits has undefined contents; each row of a monochrome bitmap is a whole
  // number of 16-bit words.
  const std::vector<std::uint8_t> zeros((std::size_t{image->width} + 15) / 16 * 2 * image->height);
  const Handle<HBITMAP, DeleteObject> mask(
      CreateBitmap(static_cast<int>(image->width), static_cast<int>(image->height), 1, 1, zeros.data()));
  if (!mask) {
    return {};
  }
  ICONINFO info{TRUE, 0, 0, mask.get(), color.get()};
  return Handle<HICON, DestroyIcon>(CreateIconIndirect(&info));
}

// A copy of the icon at `size` pixels square, scaled where its size differs.
Handle<HICON, DestroyIcon> icon_at(const Handle<HICON, DestroyIcon>& icon, int size) {
  if (!icon || size <= 0) {
    return {};
  }
  return Handle<HICON, DestroyIcon>(static_cast<HICON>(CopyImage(icon.get(), IMAGE_ICON, size, size, 0)));
}

void register_window_class(WNDPROC procedure) {
  static const bool kRegistered = [procedure] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // Until the web view is there, the window shows the system's window colour.
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the system takes a colour index, plus one, as a brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kWindowClass;
    return RegisterClassExW(&wc) != 0;
  }();
  (void)kRegistered;
}

}  // namespace

Frame::Frame(Contents& contents, Size inner_size, Size min_inner_size, const std::optional<IconImage>& icon)
    : contents_(contents), inner_size_(inner_size), min_inner_size_(min_inner_size), icon_(icon) {}

// The window, then its icons, go with their members; its last messages go to the default procedure.
Frame::~Frame() {
  if (window_) {
    SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
  }
}

Result<void> Frame::create(const std::wstring& title) {
  register_window_class(&Frame::procedure);
  window_.reset(CreateWindowExW(kExStyle, kWindowClass, title.c_str(), kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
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
  set_icons();
  return {};
}

void Frame::show() {
  ShowWindow(window_.get(), SW_SHOWNORMAL);
  SetForegroundWindow(window_.get());
}

RECT Frame::client_area() const {
  RECT client{};
  GetClientRect(window_.get(), &client);
  return client;
}

// The big and the small icon at the sizes the system asks for at the window's DPI, made from the
// context's icon. The old ones go once the window shows the new.
void Frame::set_icons() {
  const Handle<HICON, DestroyIcon> icon = make_icon(icon_);
  if (!icon) {
    return;
  }
  const UINT dpi = dpi_of(window_.get());
  Handle<HICON, DestroyIcon> big = icon_at(icon, metric_at(SM_CXICON, dpi));
  Handle<HICON, DestroyIcon> small = icon_at(icon, metric_at(SM_CXSMICON, dpi));
  if (big) {
    SendMessageW(window_.get(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big.get()));
    big_icon_ = std::move(big);
  }
  if (small) {
    SendMessageW(window_.get(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small.get()));
    small_icon_ = std::move(small);
  }
}

LRESULT Frame::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      contents_.resized(wparam == SIZE_MINIMIZED);
      return 0;
    case WM_MOVE:
      contents_.moved();
      return 0;
    case WM_SETFOCUS:
      contents_.focused();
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
      set_icons();
      return 0;
    }
    case WM_ENDSESSION:
      // The session ends: so does the program, at once and normally.
      if (wparam) {
        ExitProcess(0);
      }
      return 0;
    case WM_DESTROY:
      // Later messages of this window (WM_NCDESTROY) go to the default procedure.
      SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
      // The system is destroying the window already.
      static_cast<void>(window_.release());
      // Nothing of this object is touched after the call.
      contents_.destroyed();
      return 0;
    default:
      return DefWindowProcW(window_.get(), message, wparam, lparam);
  }
}

// A message that fails leaves the window and its web view in a state nothing knows: the program does
// not go on from it.
LRESULT CALLBACK Frame::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the window's user data holds this object's address.
  auto* self = reinterpret_cast<Frame*>(GetWindowLongPtrW(window, GWLP_USERDATA));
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
