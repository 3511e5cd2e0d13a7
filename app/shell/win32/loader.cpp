#include "shell/win32/loader.h"

#include <string>

#include "base/text_win32.h"

namespace kavri::shell::win32 {
namespace {

template <class Fn>
Fn symbol(HMODULE module, const char* name) {
  // GetProcAddress returns a generic function pointer; the cast through void* names the real type.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

Result<Loader> load() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) {
      return Error{"cannot find the executable's folder: " + system_error_text(GetLastError())};
    }
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  path.resize(path.find_last_of(L"\\/") + 1);
  path += L"WebView2Loader.dll";
  // Never freed: the web engine's objects call into it for as long as the process runs.
  const HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    return Error{"cannot load " + to_utf8(path) + ": " + system_error_text(GetLastError())};
  }
  Loader loader{
      .create_environment = symbol<decltype(&CreateCoreWebView2EnvironmentWithOptions)>(
          module, "CreateCoreWebView2EnvironmentWithOptions"),
      .available_version = symbol<decltype(&GetAvailableCoreWebView2BrowserVersionString)>(
          module, "GetAvailableCoreWebView2BrowserVersionString"),
  };
  if (loader.create_environment == nullptr || loader.available_version == nullptr) {
    return Error{to_utf8(path) + " lacks the WebView2 loader's functions"};
  }
  return loader;
}

}  // namespace

Result<Loader> webview2_loader() {
  static const Result<Loader> kLoader = load();
  return kLoader;
}

}  // namespace kavri::shell::win32
