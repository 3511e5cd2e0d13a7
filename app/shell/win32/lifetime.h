// A named token for callbacks that may come after their object is gone: the object holds a Lifetime,
// each late callback a Lease of it, which it locks on the main thread and finds empty once the object
// has ended.
#pragma once

#include <memory>

namespace kavri::shell::win32 {

template <class T>
class Lifetime {
 public:
  using Lease = std::weak_ptr<T*>;

  explicit Lifetime(T* object) : self_(std::make_shared<T*>(object)) {}
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;

  Lease lease() const { return self_; }

  // The object, or null when it has ended.
  static T* find(const Lease& lease) {
    const auto self = lease.lock();
    return self ? *self : nullptr;
  }

 private:
  std::shared_ptr<T*> self_;
};

}  // namespace kavri::shell::win32
