#include "shell/win32/unresponsive_page.h"

#include <string>
#include <utility>

#include "base/fatal.h"
#include "shell/win32/dpi.h"
#include "shell/win32/window_class.h"

namespace kavri::shell::win32 {
namespace {

constexpr wchar_t kNoticeClass[] = L"KavriNotResponding";
constexpr WORD kWait = 1;
constexpr WORD kReload = 2;
// Chosen Wait, the user is not asked again this soon, though the engine keeps reporting the page.
constexpr ULONGLONG kWaitTime = ULONGLONG{10} * 1000;

constexpr wchar_t kText[] = L"This page is not responding.\n\nYou can wait for it to answer, or reload it.";

HWND child(const wchar_t* kind, const wchar_t* text, DWORD style, RECT place, HWND parent, WORD id) {
  const HWND made =
      CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, place.left, place.top,
                      place.right - place.left, place.bottom - place.top, parent,
                      // NOLINTNEXTLINE(performance-no-int-to-ptr): a child's id is its menu.
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
  SendMessageW(made, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
  return made;
}

}  // namespace

UnresponsivePage::~UnresponsivePage() {
  if (window_) {
    SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
  }
}

void UnresponsivePage::show(HWND owner) {
  if (window_ || (waited_at_ && GetTickCount64() - *waited_at_ < kWaitTime) || IsWindow(owner) == FALSE) {
    return;
  }
  register_window_class(kNoticeClass, &UnresponsivePage::procedure, COLOR_BTNFACE, 0);
  const UINT dpi = dpi_of(owner);
  constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  const SIZE outer = outer_size(scale(400, dpi), scale(128, dpi), kStyle, 0, dpi);
  RECT over{};
  GetWindowRect(owner, &over);
  wchar_t title[256] = L"";
  GetWindowTextW(owner, title, 256);
  window_.reset(CreateWindowExW(0, kNoticeClass, title, kStyle,
                                over.left + ((over.right - over.left) - outer.cx) / 2,
                                over.top + ((over.bottom - over.top) - outer.cy) / 3, outer.cx, outer.cy,
                                owner, nullptr, GetModuleHandleW(nullptr), nullptr));
  if (!window_) {
    return;  // the page goes on hanging, as it would without the notice
  }
  SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  const auto at = [dpi](int left, int top, int right, int bottom) {
    return RECT{scale(left, dpi), scale(top, dpi), scale(right, dpi), scale(bottom, dpi)};
  };
  child(L"STATIC", kText, SS_LEFT, at(16, 14, 384, 70), window_.get(), 0);
  child(L"BUTTON", L"Wait", WS_TABSTOP | BS_DEFPUSHBUTTON, at(196, 84, 284, 112), window_.get(), kWait);
  child(L"BUTTON", L"Reload", WS_TABSTOP | BS_PUSHBUTTON, at(296, 84, 384, 112), window_.get(), kReload);
  ShowWindow(window_.get(), SW_SHOWNORMAL);
}

void UnresponsivePage::hide() { window_.reset(); }

void UnresponsivePage::chosen(WORD button) {
  hide();
  if (button == kReload) {
    reload_();
  } else {
    waited_at_ = GetTickCount64();
  }
}

// A choice that fails leaves the page as it was: the program does not go on from a state nothing knows.
LRESULT CALLBACK UnresponsivePage::procedure(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam) noexcept {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the window's user data holds the notice's address.
  auto* self = reinterpret_cast<UnresponsivePage*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) {
    return DefWindowProcW(window, message, wparam, lparam);
  }
  try {
    if (message == WM_COMMAND && (LOWORD(wparam) == kWait || LOWORD(wparam) == kReload)) {
      self->chosen(LOWORD(wparam));
      return 0;
    }
    // Closed from its title bar, it waits, as Wait does.
    if (message == WM_CLOSE) {
      self->chosen(kWait);
      return 0;
    }
  } catch (...) {
    fatal("the page's notice failed on message " + std::to_string(message));
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace kavri::shell::win32
