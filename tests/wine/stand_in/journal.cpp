/*
 * Journal lines from the whole process end up in one append-only file, and the conversions below
 * turn call arguments into text for them. The first call to journal opens the file, and later
 * calls reuse that handle under a mutex. Without a usable file, journal returns quietly.
 */
#include "journal.h"

#include <cstdio>
#include <mutex>

namespace stand_in {
namespace {

HANDLE open_journal() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(L"KAVRI_STAND_IN_JOURNAL", path, MAX_PATH);
  // For a path that does not fit, the returned length is the size needed, not a count of
  // characters copied.
  if (length == 0 || length >= MAX_PATH) return INVALID_HANDLE_VALUE;
  // With append access alone, each write lands at the current end of the file, even when another
  // process has it open.
  return CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

void journal(std::string_view line) {
  static std::mutex mutex;
  static const HANDLE file = open_journal();
  if (file == INVALID_HANDLE_VALUE) return;
  // The newline joins the text first, so that one WriteFile call carries the whole line.
  const std::string text = std::string(line) + "\n";
  const std::lock_guard lock(mutex);
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::string quote(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, UTF-8 bytes from 0x80 up would compare below 0x20 and be escaped.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string quote(const wchar_t* text) { return text == nullptr ? "null" : quote(utf8(text)); }

std::string utf8(const wchar_t* text) {
  if (text == nullptr || *text == 0) return {};
  // Length -1 includes the terminator in the size: "é" gives 3, cut to 2 below.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

std::string hresult(HRESULT value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(value));
  return text;
}

std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    out += kDigits[static_cast<unsigned char>(c) >> 4];
    out += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return out;
}

}  // namespace stand_in
