/*
 * Keeps the web engine's start options in plain fields behind a reference-counted COM object.
 * String getters hand out a CoTaskMemAlloc copy that the caller frees, and string setters copy the
 * text in, so neither side holds a pointer into the other's memory.
 */
#include "shell/win32/environment_options.h"

#include <utility>

namespace kavri::shell::win32 {
namespace {

// The base's QueryInterface knows IUnknown and this one interface; a query for any other options
// interface gets E_NOINTERFACE.
class EnvironmentOptions final : public ComObject<ICoreWebView2EnvironmentOptions> {
 public:
  explicit EnvironmentOptions(std::wstring arguments) : arguments_(std::move(arguments)) {}

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return co_string(arguments_, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    return set(arguments_, value);
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return co_string(language_, value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { return set(language_, value); }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return co_string(target_version_, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    return set(target_version_, value);
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (allow == nullptr) {
      return E_POINTER;
    }
    *allow = single_sign_on_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
    single_sign_on_ = allow;
    return S_OK;
  }

 private:
  static HRESULT set(std::wstring& field, LPCWSTR value) {
    // Null clears the field, since a wstring cannot be assigned from a null pointer; the getter
    // then returns an empty string, not null.
    field = value == nullptr ? L"" : value;
    return S_OK;
  }

  std::wstring arguments_;
  std::wstring language_;
  std::wstring target_version_ = KAVRI_WEBVIEW2_TARGET_VERSION;
  BOOL single_sign_on_ = FALSE;
};

}  // namespace

ComPtr<ICoreWebView2EnvironmentOptions> make_environment_options(std::wstring browser_arguments) {
  // A new object already counts one reference, which adopt takes over; retain would add a second
  // that nobody releases.
  return ComPtr<ICoreWebView2EnvironmentOptions>::adopt(new EnvironmentOptions(std::move(browser_arguments)));
}

}  // namespace kavri::shell::win32
