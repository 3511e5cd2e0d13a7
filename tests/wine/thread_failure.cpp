// Linked into a test build of the program in place of kernel32's CreateThread: every thread creation is
// refused as a system short of memory refuses it, so that start-up's failure path runs for real.
#include <windows.h>

namespace {

HANDLE WINAPI refuse_thread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD, LPDWORD) {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}

}  // namespace

// The import slot that the program's calls go through; defined here, it keeps kernel32's out of the link.
extern "C" {
// NOLINTNEXTLINE(bugprone-reserved-identifier,readability-identifier-naming): the linker's name for it.
decltype(&CreateThread) __imp_CreateThread = refuse_thread;
}
