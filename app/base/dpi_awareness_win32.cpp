/*
 * Tries three system calls from the newest to the oldest and stops at the first that succeeds. The
 * two newer ones are looked up at run time, because importing them directly would keep the program
 * from starting on a system without them.
 */
#include "base/dpi_awareness_win32.h"

#include <windows.h>

#include "base/system_function_win32.h"

namespace kavri {
namespace {

// DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2 and PROCESS_PER_MONITOR_DPI_AWARE.
// NOLINTNEXTLINE(performance-no-int-to-ptr): the system defines the context as the handle value -4.
const auto kPerMonitorV2 = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4));
constexpr int kPerMonitor = 2;

}  // namespace

void declare_dpi_awareness() {
  using SetContextFn = BOOL(WINAPI*)(HANDLE);
  using SetAwarenessFn = HRESULT(WINAPI*)(int);
  // A missing function and a refused call both lead on to the next attempt.
  if (const auto set_context = system_function<SetContextFn>(L"user32.dll", "SetProcessDpiAwarenessContext");
      set_context != nullptr && set_context(kPerMonitorV2)) {
    return;
  }
  if (const auto set_awareness = system_function<SetAwarenessFn>(L"shcore.dll", "SetProcessDpiAwareness");
      set_awareness != nullptr && SUCCEEDED(set_awareness(kPerMonitor))) {
    return;
  }
  SetProcessDPIAware();
}

}  // namespace kavri
