/*
 * Converts between UTF-8 and UTF-16 with two system calls each way, one to measure and one to fill
 * a string of exactly that size. The error text is built on the same conversion.
 */
#include "base/text_win32.h"

#include <limits>

namespace kavri {

std::wstring to_wide(std::string_view utf8) {
  // The system takes the length as an int and treats a length of 0 as an error, so both cases end
  // here with an empty string.
  if (utf8.empty() || utf8.size() > std::numeric_limits<int>::max()) {
    return {};
  }
  const int length = static_cast<int>(utf8.size());
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, out.data(), size);
  return out;
}

std::string to_utf8(std::wstring_view wide) {
  if (wide.empty() || wide.size() > std::numeric_limits<int>::max()) {
    return {};
  }
  const int length = static_cast<int>(wide.size());
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, out.data(), size, nullptr, nullptr);
  return out;
}

std::string system_error_text(DWORD code) {
  wchar_t* text = nullptr;
  // The system allocates the buffer and stores its address in `text`, hence the cast. On failure
  // the length is 0 and the code alone is reported.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring_view description(text, length);
  // The system ends its descriptions with a full stop and a line break.
  while (!description.empty() && (description.back() == L'\r' || description.back() == L'\n' ||
                                  description.back() == L' ' || description.back() == L'.')) {
    description.remove_suffix(1);
  }
  // Converted before LocalFree, since `description` points into that buffer.
  std::string out = to_utf8(description);
  if (text != nullptr) {
    LocalFree(text);
  }
  if (out.empty()) {
    return "os error " + std::to_string(code);
  }
  return out + " (os error " + std::to_string(code) + ")";
}

}  // namespace kavri
