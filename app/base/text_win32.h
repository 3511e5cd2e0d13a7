// Text at the Windows API's edge: UTF-8 inside the program, UTF-16 for the system.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace kavri {

std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view wide);

// The system's description of an error code, in UTF-8, followed by the code: "... (os error 2)".
std::string system_error_text(DWORD code);

}  // namespace kavri
