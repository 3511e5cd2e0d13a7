// The stand-in's COM objects: reference counts that the end of a run checks, QueryInterface over the
// interface chain (less what the scenario says the runtime lacks), and the journal line of every call.
// Objects are never freed: a count that reaches zero marks the object released, and a later call on it,
// or a release too many, is journaled instead of touching freed memory.
#pragma once

#include <atomic>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "journal.h"
#include "webview2_stubs.h"

namespace stand_in {

class Tracked {
 public:
  explicit Tracked(const char* kind);
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;

  const std::string& name() const { return name_; }
  long references() const { return references_; }

  // Every object made in this process, for the counts at its end.
  static std::vector<Tracked*>& all();

 protected:
  ~Tracked() = default;
  ULONG add_reference() { return static_cast<ULONG>(++references_); }
  ULONG release_reference();
  // What the object holds goes when its last reference does.
  virtual void on_last_release() {}
  // The journal line of a call, checked for the thread and for a released object.
  void call(std::string_view method, std::string_view arguments = {}) const;

 private:
  std::string name_;
  std::atomic<long> references_{0};
};

// Interfaces the runtime of this scenario lacks (and with them, every later one built on them).
std::set<std::string>& lacking_interfaces();
// The thread that made the environment: the engine's objects answer on it alone.
DWORD& ui_thread();

template <class Stub>
class Object : public Stub, public Tracked {
 public:
  explicit Object(const char* kind) : Tracked(kind) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    bool lacking = false;
    for (int at = 0; const IID* id = Stub::chain(at); ++at) {
      lacking = lacking || lacking_interfaces().contains(interface_name(*id));
      if (IsEqualIID(iid, *id)) {
        call("QueryInterface", std::string(interface_name(iid)) + (lacking ? " E_NOINTERFACE" : " S_OK"));
        if (lacking) return E_NOINTERFACE;
        *out = static_cast<Stub*>(this);
        add_reference();
        return S_OK;
      }
    }
    call("QueryInterface", std::string(interface_name(iid)) + " E_NOINTERFACE");
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return add_reference(); }
  ULONG STDMETHODCALLTYPE Release() override { return release_reference(); }

 protected:
  HRESULT unimplemented(const char* method) override {
    call(method, "E_NOTIMPL");
    return E_NOTIMPL;
  }
};

// The stand-in's own reference to one of its objects or to one of the program's.
template <class T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(T* p) : p_(p) {
    if (p_ != nullptr) p_->AddRef();
  }
  Ref(const Ref& other) : Ref(other.p_) {}
  Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~Ref() { reset(); }
  void reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// Hands an object out through an out-parameter, with the reference that goes with it.
template <class T, class I>
HRESULT hand_out(T* object, I** out) {
  if (out == nullptr) return E_POINTER;
  *out = object;
  if (object != nullptr) object->AddRef();
  return S_OK;
}

HRESULT hand_out_string(std::string_view text, LPWSTR* out);

}  // namespace stand_in
