/*
 * Sets and reads thread names through two kernel32 functions that are looked up at run time. Each
 * pointer is kept in a function-local static, so the lookup happens once, on first use and safely
 * across threads; a null result is kept too.
 */
#include "base/thread_name_win32.h"

#include "base/text_win32.h"

namespace kavri {
namespace {

using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
using GetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PWSTR*);

template <class Fn>
Fn kernel32_function(const char* name) {
  // kernel32 is loaded in every Windows process, so its handle is only fetched and needs no
  // release.
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  if (kernel32 == nullptr) {
    return nullptr;
  }
  // GetProcAddress returns a generic function pointer; the cast through void* names the real type.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(kernel32, name)));
}

}  // namespace

void set_thread_name(HANDLE thread, const wchar_t* name) {
  static const auto kSetThreadDescription = kernel32_function<SetThreadDescriptionFn>("SetThreadDescription");
  if (kSetThreadDescription != nullptr) {
    kSetThreadDescription(thread, name);
  }
}

std::string thread_name(HANDLE thread) {
  static const auto kGetThreadDescription = kernel32_function<GetThreadDescriptionFn>("GetThreadDescription");
  if (kGetThreadDescription == nullptr) {
    return {};
  }
  PWSTR name = nullptr;
  if (FAILED(kGetThreadDescription(thread, &name)) || name == nullptr) {
    return {};
  }
  std::string out = to_utf8(std::wstring_view(name));
  // The system allocated the name and the caller must free it, after the copy above.
  LocalFree(name);
  return out;
}

}  // namespace kavri
