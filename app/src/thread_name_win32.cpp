/*
 * Sets and reads a thread's description through two kernel32 functions looked up at run time, so a
 * system that lacks them gets a no-op and an empty string instead of a failure to load.
 */
#include "src/thread_name_win32.h"

namespace kavri {
namespace {

using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
using GetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PWSTR*);

template <class Fn>
Fn kernel32_function(const char* name) {
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  if (kernel32 == nullptr) return nullptr;
  // GetProcAddress returns a generic function pointer; the cast through void* names the real type.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(kernel32, name)));
}

std::string to_utf8(const wchar_t* text) {
  // A length of -1 makes the size count the terminating NUL, so 1 means an empty string and 0 a
  // failed conversion.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.pop_back();  // the NUL
  return out;
}

}  // namespace

void set_thread_name(HANDLE thread, const wchar_t* name) {
  static const auto set = kernel32_function<SetThreadDescriptionFn>("SetThreadDescription");
  if (set != nullptr) set(thread, name);
}

std::string thread_name(HANDLE thread) {
  static const auto get = kernel32_function<GetThreadDescriptionFn>("GetThreadDescription");
  if (get == nullptr) return {};
  PWSTR name = nullptr;
  if (FAILED(get(thread, &name)) || name == nullptr) return {};
  std::string out = to_utf8(name);
  // GetThreadDescription allocates the buffer, and its caller must release it with LocalFree.
  LocalFree(name);
  return out;
}

}  // namespace kavri
