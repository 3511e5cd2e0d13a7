// WebView2Loader.dll, loaded at run time from the executable's folder: the SDK's static loader library
// is built for MSVC only.
#pragma once

#include <webview2_sdk.h>

#include "base/result.h"

namespace kavri::shell::win32 {

struct Loader {
  decltype(&CreateCoreWebView2EnvironmentWithOptions) create_environment = nullptr;
  decltype(&GetAvailableCoreWebView2BrowserVersionString) available_version = nullptr;
};

// Loaded once and kept for the life of the process.
Result<Loader> webview2_loader();

}  // namespace kavri::shell::win32
