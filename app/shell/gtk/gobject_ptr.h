// Owning pointers for GLib's reference-counted objects and signal connections that undo themselves.
#pragma once

#include <glib-object.h>

#include <utility>

namespace kavri::shell::gtk {

// Holds one reference to a GObject. adopt() takes over a reference the caller owns; retain() adds one.
template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  static GObjectPtr adopt(T* object) { return GObjectPtr(object); }
  static GObjectPtr retain(T* object) {
    if (object != nullptr) {
      g_object_ref(object);
    }
    return GObjectPtr(object);
  }
  // Sinks a floating reference (a new widget) or adds one.
  static GObjectPtr sink(T* object) {
    g_object_ref_sink(object);
    return GObjectPtr(object);
  }

  GObjectPtr(const GObjectPtr& other) : object_(other.object_) {
    if (object_ != nullptr) {
      g_object_ref(object_);
    }
  }
  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~GObjectPtr() {
    if (object_ != nullptr) {
      g_object_unref(object_);
    }
  }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // Gives up the reference, to be adopted again on the thread that may drop it.
  [[nodiscard]] T* release() { return std::exchange(object_, nullptr); }

 private:
  explicit GObjectPtr(T* object) : object_(object) {}
  T* object_ = nullptr;
};

// Owns a reference of a boxed or otherwise ref-counted C type with its own ref and unref functions.
template <class T, T* (*Ref)(T*), void (*Unref)(T*)>
class RefPtr {
 public:
  static RefPtr adopt(T* object) { return RefPtr(object); }
  static RefPtr retain(T* object) { return RefPtr(Ref(object)); }
  RefPtr(const RefPtr& other) : object_(other.object_ != nullptr ? Ref(other.object_) : nullptr) {}
  RefPtr(RefPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  RefPtr& operator=(RefPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~RefPtr() {
    if (object_ != nullptr) {
      Unref(object_);
    }
  }
  T* get() const { return object_; }
  // Gives up the reference, to be adopted again on the thread that may drop it.
  [[nodiscard]] T* release() { return std::exchange(object_, nullptr); }

 private:
  explicit RefPtr(T* object) : object_(object) {}
  T* object_ = nullptr;
};

// One signal handler, disconnected when this goes. Keeps the instance alive so that the disconnection
// is always valid.
class SignalConnection {
 public:
  SignalConnection(gpointer instance, const char* signal, GCallback callback, gpointer data)
      : instance_(GObjectPtr<GObject>::retain(G_OBJECT(instance))),
        id_(g_signal_connect(instance, signal, callback, data)) {}
  SignalConnection(SignalConnection&& other) noexcept
      : instance_(std::move(other.instance_)), id_(std::exchange(other.id_, 0)) {}
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;
  SignalConnection& operator=(SignalConnection&&) = delete;
  ~SignalConnection() {
    if (id_ != 0 && instance_) {
      g_signal_handler_disconnect(instance_.get(), id_);
    }
  }

 private:
  GObjectPtr<GObject> instance_;
  gulong id_ = 0;
};

// Frees a g_malloc'ed text when it goes.
struct GFreeDeleter {
  void operator()(void* text) const { g_free(text); }
};

}  // namespace kavri::shell::gtk
