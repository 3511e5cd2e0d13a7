// The hand-off on Windows: ShellExecuteExW with the handler's default verb, as Explorer opens a URL. The
// system's own box, when the scheme has no handler, belongs to the window the user is in.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "base/text_win32.h"
#include "src/hand_off.h"
#include "src/hand_off_text.h"

namespace kavri {

static_assert(sizeof(SHELLEXECUTEINFOW) == 112, "the launch record of 64-bit Windows");

Result<void> hand_off_url(const std::string& url) {
  const std::wstring text = to_wide(hand_off_text(url));
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // The launch is done before the call returns, so that a link handed off just before the program ends
  // is not lost with it.
  info.fMask = SEE_MASK_NOASYNC;
  info.hwnd = GetActiveWindow();
  info.lpVerb = nullptr;
  info.lpFile = text.c_str();
  info.lpParameters = nullptr;
  info.lpDirectory = nullptr;
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) {
    return Error{system_error_text(GetLastError())};
  }
  return {};
}

}  // namespace kavri
