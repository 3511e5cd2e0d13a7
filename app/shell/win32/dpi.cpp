#include "shell/win32/dpi.h"

namespace kavri::shell::win32 {
namespace {

template <class Fn>
Fn lookup(const wchar_t* library, const char* name) {
  HMODULE module = GetModuleHandleW(library);
  if (module == nullptr) {
    module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
  if (module == nullptr) {
    return nullptr;
  }
  // GetProcAddress returns a generic function pointer; the cast through void* names the real type.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 and PROCESS_PER_MONITOR_DPI_AWARE.
// NOLINTNEXTLINE(performance-no-int-to-ptr): the system defines the context as the handle value -4.
const auto kPerMonitorV2 = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4));
constexpr int kPerMonitor = 2;

}  // namespace

void declare_dpi_awareness() {
  using SetContextFn = BOOL(WINAPI*)(HANDLE);
  using SetAwarenessFn = HRESULT(WINAPI*)(int);
  if (const auto set_context = lookup<SetContextFn>(L"user32.dll", "SetProcessDpiAwarenessContext");
      set_context != nullptr && set_context(kPerMonitorV2)) {
    return;
  }
  if (const auto set_awareness = lookup<SetAwarenessFn>(L"shcore.dll", "SetProcessDpiAwareness");
      set_awareness != nullptr && SUCCEEDED(set_awareness(kPerMonitor))) {
    return;
  }
  SetProcessDPIAware();
}

UINT dpi_of(HWND window) {
  using GetDpiFn = UINT(WINAPI*)(HWND);
  static const auto kGetDpiForWindow = lookup<GetDpiFn>(L"user32.dll", "GetDpiForWindow");
  if (kGetDpiForWindow != nullptr) {
    if (const UINT dpi = kGetDpiForWindow(window); dpi != 0) {
      return dpi;
    }
  }
  const HDC dc = GetDC(window);
  const int dpi = dc == nullptr ? 96 : GetDeviceCaps(dc, LOGPIXELSX);
  if (dc != nullptr) {
    ReleaseDC(window, dc);
  }
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

SIZE outer_size(int width, int height, DWORD style, DWORD ex_style, UINT dpi) {
  using AdjustFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto kAdjustWindowRectExForDpi = lookup<AdjustFn>(L"user32.dll", "AdjustWindowRectExForDpi");
  RECT rect{0, 0, width, height};
  if (kAdjustWindowRectExForDpi == nullptr ||
      !kAdjustWindowRectExForDpi(&rect, style, FALSE, ex_style, dpi)) {
    AdjustWindowRectEx(&rect, style, FALSE, ex_style);
  }
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace kavri::shell::win32
