#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/fatal.h"

namespace kavri {

void fatal(std::string_view message, const char* file, unsigned line) {
  // The main thread's system name is the program's; the report calls it what it is.
  char thread[64] = "main";
  if (gettid() != getpid()) {
    pthread_getname_np(pthread_self(), thread, sizeof thread);
  }
  const std::string report = fatal_report(thread, message, file, line);
  // One write, so that the report is not interleaved with another thread's output.
  (void)!write(STDERR_FILENO, report.data(), report.size());
  std::abort();
}

}  // namespace kavri
