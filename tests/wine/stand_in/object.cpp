/*
 * Tracked objects take their name and their place in a process-wide list at construction, and
 * their calls and surplus releases go to the journal under that name. The interface set and the
 * thread id are process-wide state too, which the query and call checks read.
 */
#include "object.h"

#include <map>
#include <mutex>

namespace stand_in {
namespace {

std::mutex& registry_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

std::vector<Tracked*>& Tracked::all() {
  static std::vector<Tracked*> objects;
  return objects;
}

Tracked::Tracked(const char* kind) {
  static std::map<std::string, int> made;
  const std::lock_guard lock(registry_mutex());
  // Numbers run per kind: a second "View" becomes "View#2".
  name_ = std::string(kind) + "#" + std::to_string(++made[kind]);
  all().push_back(this);
}

ULONG Tracked::release_reference() {
  long now = references_.load();
  do {
    // A failed exchange reloads the count, so zero is checked again before each attempt and the
    // count cannot go negative.
    if (now == 0) {
      journal("over-release " + name_);
      return 0;
    }
  } while (!references_.compare_exchange_weak(now, now - 1));
  // Here now is the count before the decrement, so only the release that takes 1 to 0 gets in.
  if (now == 1) on_last_release();
  return static_cast<ULONG>(now - 1);
}

void Tracked::call(std::string_view method, std::string_view arguments) const {
  std::string line = name_ + "." + std::string(method);
  if (!arguments.empty()) line += " " + std::string(arguments);
  if (GetCurrentThreadId() != ui_thread()) journal("wrong-thread " + line);
  if (references_ == 0) journal("after-release " + line);
  journal(line);
}

std::set<std::string>& lacking_interfaces() {
  static std::set<std::string> names;
  return names;
}

DWORD& ui_thread() {
  // No thread has id 0, so calls made before this is set are journaled as wrong-thread.
  static DWORD id = 0;
  return id;
}

HRESULT hand_out_string(std::string_view text, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  const std::wstring value = wide(text);
  *out = static_cast<LPWSTR>(CoTaskMemAlloc((value.size() + 1) * sizeof(wchar_t)));
  if (*out == nullptr) return E_OUTOFMEMORY;
  std::copy(value.c_str(), value.c_str() + value.size() + 1, *out);
  return S_OK;
}

}  // namespace stand_in
