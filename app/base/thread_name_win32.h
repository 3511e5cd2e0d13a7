// Thread names on Windows. SetThreadDescription and GetThreadDescription came with Windows 10 1607 and
// MinGW-w64's headers lack them, so they are looked up in kernel32 when first used.
#pragma once

#include <windows.h>

#include <string>

namespace kavri {

// Names the thread; does nothing where the system cannot.
void set_thread_name(HANDLE thread, const wchar_t* name);

// The thread's name in UTF-8; empty when it has none or the system cannot tell.
std::string thread_name(HANDLE thread);

}  // namespace kavri
