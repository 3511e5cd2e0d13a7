#include <windows.h>

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "base/dpi_awareness_win32.h"
#include "base/fatal.h"
#include "base/handle_win32.h"
#include "base/text_win32.h"
#include "base/thread_name_win32.h"
#include "src/startup.h"

namespace kavri {
namespace {

// Reserved, not committed: the system commits the stack as it grows.
constexpr SIZE_T kContextStack = SIZE_T{8} * 1024 * 1024;

struct Handover {
  std::optional<AssetStore> assets;
  std::optional<AppContext> context;
};

DWORD WINAPI build(void* data) {
  set_thread_name(GetCurrentThread(), L"gen-app-context");
  auto* handover = static_cast<Handover*>(data);
  // Nothing may unwind out of a thread's start routine; a failure here is the context's own fatal end.
  try {
    handover->context.emplace(build_app_context(std::move(*handover->assets)));
  } catch (const std::exception& failure) {
    fatal(failure.what());
  }
  handover->assets.reset();
  return 0;
}

}  // namespace

AppContext build_context_on_own_thread(AssetStore assets) {
  // Before the context asks for the system's icon size, and before any window: an unaware process is
  // told the sizes of 96 DPI.
  declare_dpi_awareness();
  Handover handover{.assets = std::move(assets), .context = std::nullopt};
  const Handle<HANDLE, CloseHandle> thread(
      CreateThread(nullptr, kContextStack, build, &handover, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  if (!thread) {
    fatal("unable to create thread with 8MiB stack: " + system_error_text(GetLastError()));
  }
  WaitForSingleObject(thread.get(), INFINITE);
  return std::move(*handover.context);
}

}  // namespace kavri
