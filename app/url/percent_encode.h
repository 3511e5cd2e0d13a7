// The URL Standard's percent-encode sets, as one table of bit flags over bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kavri::url {

enum class EncodeSet : std::uint8_t {
  kC0Control = 1 << 0,
  kFragment = 1 << 1,
  kQuery = 1 << 2,
  kSpecialQuery = 1 << 3,
  kPath = 1 << 4,
  kUserinfo = 1 << 5,
};

namespace detail {

// Each set contains the previous one, except that the special-query set branches off the query set. Every
// byte of a non-ASCII code point is in every set, so encoding byte by byte encodes whole code points.
constexpr std::array<std::uint8_t, 256> make_encode_table() {
  std::array<std::uint8_t, 256> table{};
  const auto add = [&table](std::string_view chars, std::uint8_t flags) {
    for (const char c : chars) {
      table[static_cast<unsigned char>(c)] |= flags;
    }
  };
  constexpr std::uint8_t kC0 = 0x3F, kFragment = 0x3E, kQuery = 0x3C, kSpecialQuery = 0x08, kPath = 0x30,
                         kUserinfo = 0x20;
  for (int b = 0; b < 256; ++b) {
    if (b < 0x20 || b > 0x7E) {
      table[b] = kC0;
    }
  }
  add(" \"<>", kFragment);
  add("`", kFragment & ~kQuery);
  add("#", kQuery);
  add("'", kSpecialQuery);
  add("`", kPath);
  add("?^{}", kPath);
  add("/:;=@[\\]|", kUserinfo);
  return table;
}

inline constexpr std::array<std::uint8_t, 256> kEncodeTable = make_encode_table();

}  // namespace detail

inline bool in_encode_set(unsigned char byte, EncodeSet set) {
  return (detail::kEncodeTable[byte] & static_cast<std::uint8_t>(set)) != 0;
}

inline void append_percent_encoded(std::string& out, unsigned char byte, EncodeSet set) {
  if (!in_encode_set(byte, set)) {
    out += static_cast<char>(byte);
    return;
  }
  constexpr std::string_view kHex = "0123456789ABCDEF";
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

constexpr int hex_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// The standard's percent-decode: a "%" not followed by two hex digits stays as it is.
inline void percent_decode(std::string_view input, std::string& out) {
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '%' && i + 2 < input.size() && hex_value(input[i + 1]) >= 0 &&
        hex_value(input[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2]));
      i += 2;
    } else {
      out += input[i];
    }
  }
}

}  // namespace kavri::url
