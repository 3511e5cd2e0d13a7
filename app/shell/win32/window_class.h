// The program's own window classes: the top-level window's and the notice's.
#pragma once

#include <windows.h>

namespace kavri::shell::win32 {

// Registers the class `name` with `procedure`, the arrow cursor and the system colour `background` (a
// COLOR_ index) until a window paints over it. A class registered already stays as it is.
inline void register_window_class(const wchar_t* name, WNDPROC procedure, int background, UINT style) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = style;
  wc.lpfnWndProc = procedure;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the system takes a colour index, plus one, as a brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(background + 1));
  wc.lpszClassName = name;
  RegisterClassExW(&wc);
}

}  // namespace kavri::shell::win32
