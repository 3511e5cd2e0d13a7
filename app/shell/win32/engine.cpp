// The engine's part of the shell on Win32 and WebView2.
#include "shell/win32/engine.h"

#include <windows.h>
#include <objbase.h>

#include <memory>
#include <utility>

#include "base/text_win32.h"
#include "shell/win32/window.h"

namespace kavri::shell {
namespace win32 {

Result<std::unique_ptr<shell::Window>> Engine::open_window(WindowDescription description, StartPage start) {
  return Window::open(state_, *this, std::move(description), std::move(start));
}

// The loop is ready as soon as it exists: the windows are made first, then the messages flow.
Result<void> Engine::run(std::function<void()> ready) {
  ready();
  MSG message;
  BOOL got;
  while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (got < 0) {
    return Error{"the event loop failed: " + system_error_text(GetLastError())};
  }
  return {};
}

void Engine::quit() { PostQuitMessage(0); }

}  // namespace win32

Result<std::unique_ptr<Engine>> make_engine(App::State& state) {
  // The web engine's objects live in this thread's single-threaded apartment; the shell's calls want no
  // OLE 1.0 DDE.
  if (const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
      FAILED(com)) {
    return Error{"cannot initialise COM: " + system_error_text(static_cast<DWORD>(com))};
  }
  return std::unique_ptr<Engine>(std::make_unique<win32::Engine>(state));
}

}  // namespace kavri::shell
