// Kavri as it runs: the shell with the hand-off facility and the setup hook, run with the context built
// on its own thread. The program runs it as it is; its test build with an observer added.
#pragma once

#include "shell/shell.h"

namespace kavri {

// Adds the program's facility and setup hook to builder and runs it; the process ends in here.
[[noreturn]] void run_program(shell::Builder builder);

}  // namespace kavri
