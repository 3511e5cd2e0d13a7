// Small owners for COM: a reference-counted interface pointer, a string the callee allocated with
// CoTaskMemAlloc, and callback objects made from lambdas.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <exception>
#include <string>
#include <utility>

#include "base/result.h"
#include "base/text_win32.h"

namespace kavri::shell::win32 {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  // Takes over a reference the caller already holds.
  static ComPtr adopt(T* p) {
    ComPtr owned;
    owned.p_ = p;
    return owned;
  }
  // Takes a reference of its own to a pointer it was lent.
  static ComPtr retain(T* p) {
    if (p != nullptr) {
      p->AddRef();
    }
    return adopt(p);
  }
  ComPtr(const ComPtr& other) : p_(other.p_) {
    if (p_ != nullptr) {
      p_->AddRef();
    }
  }
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~ComPtr() {
    if (p_ != nullptr) {
      p_->Release();
    }
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For out-parameters: drops what it held and hands out the slot.
  T** put() {
    *this = nullptr;
    return &p_;
  }
  // Another interface of the same object, or empty when the object (an older runtime) lacks it.
  template <class U>
  ComPtr<U> as() const {
    ComPtr<U> other;
    if (p_ != nullptr) {
      p_->QueryInterface(__uuidof(U), reinterpret_cast<void**>(other.put()));
    }
    return other;
  }

 private:
  T* p_ = nullptr;
};

// A string that a COM call returned, freed with CoTaskMemFree.
class CoString {
 public:
  CoString() = default;
  CoString(const CoString&) = delete;
  CoString& operator=(const CoString&) = delete;
  ~CoString() { CoTaskMemFree(p_); }

  LPWSTR* put() {
    CoTaskMemFree(std::exchange(p_, nullptr));
    return &p_;
  }
  const wchar_t* get() const { return p_; }
  std::wstring str() const { return p_ == nullptr ? std::wstring() : std::wstring(p_); }

 private:
  LPWSTR p_ = nullptr;
};

// Copies a wide string into memory from CoTaskMemAlloc, as COM getters hand out their strings.
inline HRESULT co_string(const std::wstring& text, LPWSTR* out) {
  if (out == nullptr) {
    return E_POINTER;
  }
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (*out == nullptr) {
    return E_OUTOFMEMORY;
  }
  std::copy(text.c_str(), text.c_str() + text.size() + 1, *out);
  return S_OK;
}

// The token of an event handler once the engine has taken it: empty until then, so that only a handler
// that was added is removed.
class EventToken {
 public:
  EventRegistrationToken* put() { return &token_; }
  // Holds the token when `added`, the add call's result, is a success; returns whether it is.
  bool hold(HRESULT added) {
    taken_ = SUCCEEDED(added);
    return taken_;
  }
  explicit operator bool() const { return taken_; }
  EventRegistrationToken operator*() const { return token_; }

 private:
  EventRegistrationToken token_{};
  bool taken_ = false;
};

// IUnknown for an object that implements the one interface I.
template <class I>
class ComObject : public I {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) {
      return E_POINTER;
    }
    if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(I))) {
      *out = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) {
      delete this;
    }
    return left;
  }

 protected:
  virtual ~ComObject() = default;

 private:
  std::atomic<ULONG> references_{1};
};

// A WebView2 completion or event handler around a callable taking Invoke's arguments. No exception
// leaves Invoke: a failure inside the callable is reported to the caller as E_FAIL.
template <class I, class F, class... Args>
class Callback final : public ComObject<I> {
 public:
  explicit Callback(F f) : f_(std::move(f)) {}
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    try {
      return f_(args...);
    } catch (...) {
      return E_FAIL;
    }
  }

 private:
  F f_;
};

// make_handler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
//              ICoreWebView2NavigationStartingEventArgs*>(lambda)
template <class I, class... Args, class F>
ComPtr<I> make_handler(F f) {
  return ComPtr<I>::adopt(new Callback<I, F, Args...>(std::move(f)));
}

// The text of the exception being handled, after `what` went wrong: for a handler's catch block.
inline std::string failure(const std::string& what) {
  try {
    throw;
  } catch (const std::exception& error) {
    return what + ": " + error.what();
  } catch (...) {
    return what;
  }
}

// The error of an event handler that the engine would not take.
inline Error handler_failure(const char* event, HRESULT result) {
  return Error{std::string("cannot add the web view's ") + event +
               " handler: " + system_error_text(static_cast<DWORD>(result))};
}

}  // namespace kavri::shell::win32
