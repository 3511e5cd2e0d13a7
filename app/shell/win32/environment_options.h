// The web engine's environment options as our own COM object: the SDK's class for them needs WRL, which
// MinGW-w64 lacks.
#pragma once

#include <webview2_sdk.h>

#include <string>

#include "shell/win32/com.h"

namespace kavri::shell::win32 {

// Options with the given start arguments; the language is the system's, the target version the SDK's,
// and single sign-on with the system's account stays off.
ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(std::wstring browser_arguments);

}  // namespace kavri::shell::win32
