#include "shell/win32/missing_runtime.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

namespace kavri::shell::win32 {
namespace {

constexpr wchar_t kContent[] =
    L"Could not find the WebView2 Runtime.\n\n"
    L"Make sure it is installed or download it from "
    L"<A HREF=\"https://developer.microsoft.com/en-us/microsoft-edge/webview2/\">"
    L"https://developer.microsoft.com/en-us/microsoft-edge/webview2/</A>\n\n"
    L"You may have it installed on another user account, but it is not available for this one.";

// A click on the link opens it with the system's handler; the dialog stays.
HRESULT CALLBACK on_event(HWND /*dialog*/, UINT notification, WPARAM /*wparam*/, LPARAM lparam,
                          LONG_PTR /*data*/) noexcept {
  if (notification == TDN_HYPERLINK_CLICKED) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the notification carries the link's address in lparam.
    ShellExecuteW(nullptr, nullptr, reinterpret_cast<const wchar_t*>(lparam), nullptr, nullptr,
                  SW_SHOWNORMAL);
  }
  return S_OK;
}

}  // namespace

void show_missing_runtime_dialog() {
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  // Escape dismisses it as OK does.
  config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
  config.dwCommonButtons = TDCBF_OK_BUTTON;
  config.pszWindowTitle = L"Error";
  config.pszMainIcon = TD_ERROR_ICON;
  config.pszContent = kContent;
  config.pfCallback = on_event;
  TaskDialogIndirect(&config, nullptr, nullptr, nullptr);
}

}  // namespace kavri::shell::win32
