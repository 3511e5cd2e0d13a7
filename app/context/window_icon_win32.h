// The icon group that the default window icon comes from, as Windows icons at the sizes a window asks
// for: each the group's own image of that size, where it holds one.
#pragma once

#include <windows.h>

#include "base/handle_win32.h"

namespace kavri {

// The executable's application icon at `size` pixels square, as the system picks it from the group (an
// image of other size is scaled); empty when the group cannot be loaded.
Handle<HICON, DestroyIcon> load_window_icon(int size);

}  // namespace kavri
