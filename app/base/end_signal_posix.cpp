#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

#include "base/end_signal.h"

namespace kavri {
namespace {

volatile std::sig_atomic_t signalled = 0;
int wake[2] = {-1, -1};  // the pipe that end_signal_fd reads

void on_end_signal(int /*signal*/) {
  if (signalled != 0) {
    return;
  }
  signalled = 1;
  const int saved = errno;
  const char byte = 0;
  static_cast<void>(!write(wake[1], &byte, 1));
  errno = saved;
}

// The handlers stay for the process's life: none is ever put back to the default, which would end the
// program by the signal while it is ending.
void take_end_signals() {
  if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    return;  // the signals then end the program as they would without it
  }
  struct sigaction action = {};
  action.sa_handler = on_end_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    sigaction(signal, &action, nullptr);
  }
}

// Run by the loader before any library's start-up code and before main: a log-out at any moment from
// the program's first instruction on ends it with status 0.
[[gnu::used, gnu::section(".preinit_array")]] void (*const kTakeAtStart)() = take_end_signals;

}  // namespace

bool end_signalled() { return signalled != 0; }

int end_signal_fd() { return wake[0]; }

}  // namespace kavri
