#include "url/utf8.h"

#include <cstdint>
#include <cstring>

namespace kavri::url {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// How many continuation bytes a lead byte takes, and the range its first continuation byte must fall in
// (the narrower ranges exclude overlong forms, surrogates and code points above U+10FFFF). A maximal
// subpart ends at the first byte outside these ranges.
struct Lead {
  int continuation_bytes;
  unsigned char first_low, first_high;
};

Lead read_lead(unsigned char byte) {
  if (byte >= 0xC2 && byte <= 0xDF) {
    return {1, 0x80, 0xBF};
  }
  if (byte >= 0xE0 && byte <= 0xEF) {
    return {2, static_cast<unsigned char>(byte == 0xE0 ? 0xA0 : 0x80),
            static_cast<unsigned char>(byte == 0xED ? 0x9F : 0xBF)};
  }
  if (byte >= 0xF0 && byte <= 0xF4) {
    return {3, static_cast<unsigned char>(byte == 0xF0 ? 0x90 : 0x80),
            static_cast<unsigned char>(byte == 0xF4 ? 0x8F : 0xBF)};
  }
  return {0, 0, 0};
}

// Bytes of the sequence at the start of text that belong to one code point or one maximal subpart, and
// whether they form a whole code point.
std::size_t sequence_at(std::string_view text, bool& valid) {
  const auto lead_byte = static_cast<unsigned char>(text[0]);
  if (lead_byte < 0x80) {
    valid = true;
    return 1;
  }
  const Lead lead = read_lead(lead_byte);
  valid = false;
  if (lead.continuation_bytes == 0) {
    return 1;
  }
  std::size_t length = 1;
  for (int i = 0; i < lead.continuation_bytes; ++i, ++length) {
    if (length >= text.size()) {
      return length;
    }
    const auto byte = static_cast<unsigned char>(text[length]);
    const unsigned char low = i == 0 ? lead.first_low : 0x80;
    const unsigned char high = i == 0 ? lead.first_high : 0xBF;
    if (byte < low || byte > high) {
      return length;
    }
  }
  valid = true;
  return length;
}

}  // namespace

bool is_ascii(std::string_view text) {
  std::uint64_t bits = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, 8);
    bits |= word;
  }
  for (; i < text.size(); ++i) {
    bits |= static_cast<unsigned char>(text[i]);
  }
  return (bits & 0x8080808080808080) == 0;
}

bool is_valid_utf8(std::string_view text) {
  while (!text.empty()) {
    bool valid = false;
    const std::size_t length = sequence_at(text, valid);
    if (!valid) {
      return false;
    }
    text.remove_prefix(length);
  }
  return true;
}

void append_replacing_invalid_utf8(std::string_view text, std::string& out) {
  while (!text.empty()) {
    bool valid = false;
    const std::size_t length = sequence_at(text, valid);
    if (valid) {
      out.append(text.substr(0, length));
    } else {
      out.append(kReplacement);
    }
    text.remove_prefix(length);
  }
}

}  // namespace kavri::url
