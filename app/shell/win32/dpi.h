// Per-monitor DPI, with the calls that older systems lack looked up at run time. The process declares its
// awareness at start-up (base/dpi_awareness_win32.h).
#pragma once

#include <windows.h>

#include <cstdint>

namespace kavri::shell::win32 {

UINT dpi_of(HWND window);

// A system metric (an icon size) at `dpi`.
int metric_at(int index, UINT dpi);

// The window size whose client area is `width` x `height` physical pixels with this style at this DPI.
SIZE outer_size(int width, int height, DWORD style, DWORD ex_style, UINT dpi);

// Logical pixels to physical at `dpi`.
inline int scale(std::uint32_t logical, UINT dpi) {
  return MulDiv(static_cast<int>(logical), static_cast<int>(dpi), 96);
}

}  // namespace kavri::shell::win32
