// The process's DPI awareness, declared before anything asks the system for a size: an unaware process
// is given 96-DPI metrics, and its windows are scaled up as bitmaps.
#pragma once

namespace kavri {

// Per monitor v2 where the system offers it, else per monitor, else system-wide; a refusal is no error.
// Called first thing, before the context loads the icon at the system's icon size.
void declare_dpi_awareness();

}  // namespace kavri
