// The hand-off on Windows: ShellExecuteExW with the handler's default verb, as Explorer opens a URL.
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
  info.fMask = 0;
  info.hwnd = nullptr;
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
