/*
 * Answers DPI questions with user32's per-DPI functions where the system has them, and with older
 * calls otherwise. Each lookup runs once, on the first call, and its result, null included, stays
 * in a function-local static.
 */
#include "shell/win32/dpi.h"

#include "base/system_function_win32.h"

namespace kavri::shell::win32 {

UINT dpi_of(HWND window) {
  using GetDpiFn = UINT(WINAPI*)(HWND);
  static const auto kGetDpiForWindow = system_function<GetDpiFn>(L"user32.dll", "GetDpiForWindow");
  if (kGetDpiForWindow != nullptr) {
    if (const UINT dpi = kGetDpiForWindow(window); dpi != 0) {
      return dpi;
    }
  }
  // Reached when the function is missing or returns 0, its answer for an invalid window. 96 is the
  // DPI of unscaled pixels.
  const HDC dc = GetDC(window);
  const int dpi = dc == nullptr ? 96 : GetDeviceCaps(dc, LOGPIXELSX);
  if (dc != nullptr) {
    ReleaseDC(window, dc);
  }
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

int metric_at(int index, UINT dpi) {
  using GetMetricFn = int(WINAPI*)(int, UINT);
  static const auto kGetSystemMetricsForDpi =
      system_function<GetMetricFn>(L"user32.dll", "GetSystemMetricsForDpi");
  if (kGetSystemMetricsForDpi != nullptr) {
    return kGetSystemMetricsForDpi(index, dpi);
  }
  return MulDiv(GetSystemMetrics(index), static_cast<int>(dpi), 96);
}

SIZE outer_size(int width, int height, DWORD style, DWORD ex_style, UINT dpi) {
  using AdjustFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto kAdjustWindowRectExForDpi =
      system_function<AdjustFn>(L"user32.dll", "AdjustWindowRectExForDpi");
  RECT rect{0, 0, width, height};
  if (kAdjustWindowRectExForDpi == nullptr ||
      !kAdjustWindowRectExForDpi(&rect, style, FALSE, ex_style, dpi)) {
    AdjustWindowRectEx(&rect, style, FALSE, ex_style);
  }
  // The adjustment moves the left and top edges below zero, so the size is a difference: -8, -31,
  // 808, 608 gives 816 x 639.
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace kavri::shell::win32
