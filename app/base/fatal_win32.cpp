#include <windows.h>

#include <string>

#include "base/fatal.h"
#include "base/thread_name_win32.h"

namespace kavri {
namespace {

// The fail-fast code for a fatal application exit.
constexpr unsigned kFastFailFatalAppExit = 7;

// Taken while the program's statics are initialised, which happens on the main thread.
// NOLINTNEXTLINE(cert-err58-cpp): a system call, which throws nothing.
const DWORD kMainThreadId = GetCurrentThreadId();

// What __fastfail expands to on x64, which MinGW-w64 lacks: the system ends the process at once, with no
// handler, unwinding or clean-up run.
[[noreturn]] void fail_fast(unsigned code) {
  asm volatile("int $0x29" : : "c"(code) : "memory");
  __builtin_unreachable();
}

}  // namespace

void fatal(std::string_view message, const char* file, unsigned line) {
  // The system gives the main thread no name; the report calls it what it is.
  std::string thread = GetCurrentThreadId() == kMainThreadId ? "main" : thread_name(GetCurrentThread());
  if (thread.empty()) {
    thread = "unnamed";
  }
  const std::string report = fatal_report(thread, message, file, line);
  // One write, so that the report is not interleaved with another thread's output. A GUI program usually
  // has no standard error; then the report reaches nobody, and the end is the same.
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err != nullptr && err != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(err, report.data(), static_cast<DWORD>(report.size()), &written, nullptr);
  }
  fail_fast(kFastFailFatalAppExit);
}

}  // namespace kavri
