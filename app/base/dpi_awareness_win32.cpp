#include "base/dpi_awareness_win32.h"

#include <windows.h>

namespace kavri {
namespace {

// The calls that older systems lack, looked up at run time; GetProcAddress returns a generic function
// pointer, and the cast through void* names the real type.
template <class Fn>
Fn lookup(const wchar_t* library, const char* name) {
  HMODULE module = GetModuleHandleW(library);
  if (module == nullptr) {
    module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
  return module == nullptr ? nullptr
                           : reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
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

}  // namespace kavri
