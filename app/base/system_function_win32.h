// A system call that older Windows versions lack, looked up when it is first needed.
#pragma once

#include <windows.h>

namespace kavri {

// The function `name` of the system library `library`, or null where this system has none.
template <class Fn>
Fn system_function(const wchar_t* library, const char* name) {
  HMODULE module = GetModuleHandleW(library);
  if (module == nullptr) {
    module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
  // GetProcAddress returns a generic function pointer; the cast through void* names the real type.
  return module == nullptr ? nullptr
                           : reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace kavri
