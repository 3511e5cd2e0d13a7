// One owner for the system's handles, named by the function that closes them:
// Handle<HWND, DestroyWindow>, Handle<HICON, DestroyIcon>, Handle<HBITMAP, DeleteObject>.
#pragma once

#include <utility>

namespace kavri {

// Holds one handle, empty when null, and closes it once, when the owner goes or takes another.
template <class T, auto Close>
class Handle {
 public:
  Handle() = default;
  explicit Handle(T handle) : handle_(handle) {}
  Handle(Handle&& other) noexcept : handle_(other.release()) {}
  Handle& operator=(Handle&& other) noexcept {
    reset(other.release());
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }

  T get() const { return handle_; }
  explicit operator bool() const { return handle_ != T{}; }
  // Gives the handle up without closing it: for one that the system has closed already.
  [[nodiscard]] T release() { return std::exchange(handle_, T{}); }
  void reset(T handle = T{}) {
    if (const T old = std::exchange(handle_, handle); old != T{}) {
      Close(old);
    }
  }

 private:
  T handle_{};
};

}  // namespace kavri
