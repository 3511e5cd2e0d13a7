/*
 * Copies a URL byte by byte, writing each byte outside a fixed ASCII set as a percent escape.
 */
#include "src/hand_off_text.h"

namespace kavri {
namespace {

bool stays(unsigned char byte) {
  if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')) {
    return true;
  }
  return std::string_view("!$&'()*+,-./:;=?@_~%#[]").find(static_cast<char>(byte)) != std::string_view::npos;
}

}  // namespace

std::string hand_off_text(std::string_view url) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string text;
  text.reserve(url.size());
  for (const char c : url) {
    // Unsigned, so that a byte above 0x7F shifts to an index of 0 to 15: 0xC3 becomes %C3.
    const auto byte = static_cast<unsigned char>(c);
    if (stays(byte)) {
      text += c;
    } else {
      text += '%';
      text += kHex[byte >> 4];
      text += kHex[byte & 0xF];
    }
  }
  return text;
}

}  // namespace kavri
