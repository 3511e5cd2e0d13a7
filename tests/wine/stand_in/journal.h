// The stand-in engine's journal: one line per call the program makes and per answer it gives, appended
// to the file that KAVRI_STAND_IN_JOURNAL names, written through at once so that a test reads every line
// even of a process that ended by fail-fast.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace stand_in {

void journal(std::string_view line);

// Text as a JSON string literal (UTF-8 kept, controls escaped), so that a line stays one line.
std::string quote(std::string_view text);
std::string quote(const wchar_t* text);  // "null" for a null pointer
std::string utf8(const wchar_t* text);
std::wstring wide(std::string_view text);
std::string hresult(HRESULT value);  // 0x80004001
std::string hex(std::string_view bytes);

}  // namespace stand_in
