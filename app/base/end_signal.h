// The end of the desktop session on Linux: SIGTERM at log-out, and a terminal's SIGHUP and Ctrl+C's
// SIGINT. The program takes them from its first instant to its last: a signal only marks that the program
// is to end, and the program ends as when its last window closes, once, however many signals come.
#pragma once

namespace kavri {

// Whether an end signal has come.
bool end_signalled();

// Readable once the first end signal has come, for a loop that waits on it.
int end_signal_fd();

}  // namespace kavri
