// The setup hook: the one window of the program.
#pragma once

#include "base/result.h"
#include "shell/shell.h"

namespace kavri {

// Every site sees the same browser, whatever engine draws the window; the last token marks Kavri.
inline constexpr char kUserAgent[] =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/130.0 "
    "Safari/537.36 Edg/130.0 KavriDesktop/1.0";

// Opens the main window on the launcher page, with the navigation allow-list as its handler.
Result<void> setup_main_window(shell::App& app);

}  // namespace kavri
