#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "src/fatal.h"

namespace kavri {

void fatal(std::string_view message, std::source_location where) {
  // The main thread's system name is the program's; the report calls it what it is.
  char thread[64] = "main";
  if (gettid() != getpid()) {
    pthread_getname_np(pthread_self(), thread, sizeof thread);
  }
  std::string report = "fatal error in thread '" + std::string(thread) + "' at " + where.file_name() + ":" +
                       std::to_string(where.line()) + ":" + std::to_string(where.column()) + ":\n" +
                       std::string(message) + "\n";
  // One write, so that the report is not interleaved with another thread's output.
  (void)!write(STDERR_FILENO, report.data(), report.size());
  std::abort();
}

}  // namespace kavri
