// What the user sees when no WebView2 runtime is available to them.
#pragma once

namespace kavri::shell::win32 {

// The error dialog with the runtime's download page; returns once it is dismissed.
void show_missing_runtime_dialog();

}  // namespace kavri::shell::win32
