/*
 * Turns the host part of a URL into its serialised form, appended to the caller's string, and
 * reports which kind of host it was. A bracketed input goes through the IPv6 parser and
 * serialiser; an opaque one is only checked and percent-encoded; the rest is percent-decoded,
 * mapped to ASCII and then read as IPv4 when its last part looks numeric. Each branch finishes its
 * checks before it writes, so a failure leaves the output untouched. The helpers share nothing but
 * a constant lookup table.
 */
#include "url/host.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "url/idna.h"
#include "url/percent_encode.h"
#include "url/utf8.h"

namespace kavri::url {
namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// The explicit length keeps the leading NUL in the set; without it the view would end there and be
// empty.
constexpr std::string_view kForbiddenHostCodePoints("\0\t\n\r #/:<>?@[\\]^|", 17);

// Bit 0: forbidden host code point (https://url.spec.whatwg.org/#forbidden-host-code-point); bit 1:
// forbidden domain code point (https://url.spec.whatwg.org/#forbidden-domain-code-point).
constexpr std::array<std::uint8_t, 256> kForbidden = [] {
  std::array<std::uint8_t, 256> table{};
  for (const char c : kForbiddenHostCodePoints) {
    // 3 sets both bits, since a code point forbidden in a host is forbidden in a domain too.
    table[static_cast<unsigned char>(c)] = 3;
  }
  // The remaining controls, "%" and DEL get bit 1 alone, so an opaque host may hold them: "a%20b"
  // passes there but not as a domain.
  for (int b = 0; b <= 0x1F; ++b) {
    table[b] |= 2;
  }
  table['%'] |= 2;
  table[0x7F] |= 2;
  return table;
}();

bool is_forbidden_host_code_point(char c) { return (kForbidden[static_cast<unsigned char>(c)] & 1) != 0; }

bool is_forbidden_domain_code_point(char c) { return (kForbidden[static_cast<unsigned char>(c)] & 2) != 0; }

// IPv4 number parser: https://url.spec.whatwg.org/#ipv4-number-parser
// Values above 2^32 are clamped: every caller only compares them with smaller limits.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  // 1.
  if (input.empty()) {
    return std::nullopt;
  }
  // 2.-4.
  int radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  // 5.
  if (input.empty()) {
    // Reached by "0x" alone, which counts as zero; the octal branch leaves at least one character.
    return 0;
  }
  // 6.-8.
  constexpr std::uint64_t kClamp = std::uint64_t{1} << 33;
  std::uint64_t value = 0;
  for (const char c : input) {
    const int digit = hex_value(c);
    if (digit < 0 || digit >= radix) {
      return std::nullopt;
    }
    // The product cannot overflow: value is at most 2^33 here, so 16 times that plus 15 stays
    // below 2^38. The loop still runs on after clamping, so that a later bad digit is refused.
    value = std::min(value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit), kClamp);
  }
  return value;
}

// Splits an IPv4 candidate on "." and drops one trailing empty part. Returns false for more than four
// parts.
bool split_ipv4_parts(std::string_view input, std::array<std::string_view, 4>& parts, std::size_t& count) {
  // The fifth slot is for the empty part after a trailing dot: "1.2.3.4." splits into five and is
  // then cut to four.
  std::array<std::string_view, 5> found;
  count = 0;
  while (true) {
    if (count == found.size()) {
      return false;
    }
    const std::size_t dot = input.find('.');
    found[count++] = input.substr(0, dot);
    if (dot == std::string_view::npos) {
      break;
    }
    input.remove_prefix(dot + 1);
  }
  // An empty input keeps its single empty part, so count is at least 1 on success. Only one part
  // is dropped: "1.." still ends in an empty one, which parse_ipv4_number refuses.
  if (count > 1 && found[count - 1].empty()) {
    --count;
  }
  if (count > parts.size()) {
    return false;
  }
  std::copy_n(found.begin(), count, parts.begin());
  return true;
}

// Opaque-host parser: https://url.spec.whatwg.org/#concept-opaque-host-parser
std::optional<HostKind> parse_opaque_host(std::string_view input, std::string& out) {
  // 1.
  if (std::any_of(input.begin(), input.end(), is_forbidden_host_code_point)) {
    return std::nullopt;
  }
  // 2.-3. Validation errors only; then encode with the C0 control percent-encode set.
  for (const char c : input) {
    append_percent_encoded(out, static_cast<unsigned char>(c), EncodeSet::kC0Control);
  }
  return input.empty() ? HostKind::kEmpty : HostKind::kOpaque;
}

// Ends in a number checker: https://url.spec.whatwg.org/#ends-in-a-number
bool ends_in_a_number(std::string_view input) {
  // 1.-2. Only the last part matters.
  if (!input.empty() && input.back() == '.') {
    input.remove_suffix(1);
    if (input.empty()) {
      return false;
    }
  }
  // 3.
  const std::size_t dot = input.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
  // 4.
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_digit)) {
    // True even for digits that parse_ipv4_number would refuse, such as "09" with its octal
    // prefix, so that the host fails as IPv4 instead of passing as a domain.
    return true;
  }
  // 5.-6.
  return parse_ipv4_number(last).has_value();
}

// IPv4 parser: https://url.spec.whatwg.org/#concept-ipv4-parser
std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
  // 1.-3.
  std::array<std::string_view, 4> parts;
  std::size_t count = 0;
  if (!split_ipv4_parts(input, parts, count)) {
    return std::nullopt;
  }
  // 4.-5.
  std::array<std::uint64_t, 4> numbers{};
  for (std::size_t i = 0; i < count; ++i) {
    const std::optional<std::uint64_t> number = parse_ipv4_number(parts[i]);
    if (!number) {
      return std::nullopt;
    }
    numbers[i] = *number;
  }
  // 6.-7.
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) {
      return std::nullopt;
    }
  }
  // 8.
  if (numbers[count - 1] >= (std::uint64_t{1} << (8 * (5 - count)))) {
    return std::nullopt;
  }
  // 9.-10.
  std::uint64_t ipv4 = numbers[count - 1];
  for (std::size_t i = 0; i + 1 < count; ++i) {
    // Earlier numbers take the high bytes in order: "1.2.3" is 1 << 24 plus 2 << 16 plus 3, that
    // is 1.2.0.3.
    ipv4 += numbers[i] << (8 * (3 - i));
  }
  return static_cast<std::uint32_t>(ipv4);
}

// IPv6 parser: https://url.spec.whatwg.org/#concept-ipv6-parser
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input) {
  // 1.-4.
  std::array<std::uint16_t, 8> address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  // The '\0' returned past the end could also be a NUL in the input, so the end is tested with
  // is_eof.
  const auto at = [&input](std::size_t i) { return i < input.size() ? input[i] : '\0'; };
  const auto is_eof = [&input](std::size_t i) { return i >= input.size(); };
  // 5.
  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') {
      return std::nullopt;
    }
    pointer += 2;
    // Counts one zero piece for the "::" and remembers the index after it, where the pieces that
    // follow are stored for now.
    compress = ++piece_index;
  }
  // 6.
  while (!is_eof(pointer)) {
    // 6.1.
    if (piece_index == 8) {
      return std::nullopt;
    }
    // 6.2.
    if (at(pointer) == ':') {
      // A second "::" would leave the length of each zero run undecided.
      if (compress) {
        return std::nullopt;
      }
      ++pointer;
      compress = ++piece_index;
      continue;
    }
    // 6.3.-6.4.
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && !is_eof(pointer) && hex_value(at(pointer)) >= 0) {
      value = value * 16 + static_cast<unsigned>(hex_value(at(pointer)));
      ++pointer;
      ++length;
    }
    // 6.5.
    if (!is_eof(pointer) && at(pointer) == '.') {
      // 6.5.1.-6.5.3.
      if (length == 0) {
        return std::nullopt;
      }
      // The digits just read as hexadecimal belong to the first decimal number, so step back and
      // read them again.
      pointer -= length;
      // The dotted form fills two pieces, so it must start at index 6 or lower.
      if (piece_index > 6) {
        return std::nullopt;
      }
      // 6.5.4.-6.5.5.
      int numbers_seen = 0;
      while (!is_eof(pointer)) {
        // 6.5.5.1.-6.5.5.2.
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(pointer) == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return std::nullopt;
          }
        }
        // 6.5.5.3.
        if (is_eof(pointer) || !is_digit(at(pointer))) {
          return std::nullopt;
        }
        // 6.5.5.4.
        while (!is_eof(pointer) && is_digit(at(pointer))) {
          const auto number = static_cast<unsigned>(at(pointer) - '0');
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            // Refuses a leading zero: "0" is a number here, "01" is not.
            return std::nullopt;
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) {
            return std::nullopt;
          }
          ++pointer;
        }
        // 6.5.5.5.-6.5.5.7.
        address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) {
          ++piece_index;
        }
      }
      // 6.5.6.-6.5.7.
      if (numbers_seen != 4) {
        return std::nullopt;
      }
      break;
    }
    // 6.6.
    if (!is_eof(pointer) && at(pointer) == ':') {
      ++pointer;
      // A single colon at the end, as in "1:", has no piece after it. In "1::" the second colon is
      // still ahead, so it goes on.
      if (is_eof(pointer)) {
        return std::nullopt;
      }
    } else if (!is_eof(pointer)) {
      // 6.7.
      return std::nullopt;
    }
    // 6.8.-6.9.
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  // 7.
  if (compress) {
    // Moves the pieces after "::" to the end, last one first, and swaps zeros into their place.
    // For "1::2:3", compress is 2 and piece_index 4, so two swaps send index 3 to 7 and index 2 to
    // 6.
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    // 8.
    return std::nullopt;
  }
  // 9.
  return address;
}

// IPv4 serializer: https://url.spec.whatwg.org/#concept-ipv4-serializer
void serialize_ipv4(std::uint32_t address, std::string& out) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) {
      out += '.';
    }
  }
}

// IPv6 serializer: https://url.spec.whatwg.org/#concept-ipv6-serializer
void serialize_ipv6(const std::array<std::uint16_t, 8>& address, std::string& out) {
  // 2. The first longest run of two or more zero pieces is compressed.
  std::optional<std::size_t> compress;
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t end = i;
    while (end < 8 && address[end] == 0) {
      ++end;
    }
    // Starting from 1 with a strict comparison leaves a lone zero piece uncompressed and keeps the
    // first of equally long runs.
    if (end - i > best_length) {
      best_length = end - i;
      compress = i;
    }
    i = end == i ? i + 1 : end;
  }
  // 3.-4.
  constexpr std::string_view kHex = "0123456789abcdef";
  for (std::size_t i = 0; i < 8; ++i) {
    if (compress && i == *compress) {
      // The piece before the run has already written one colon, so only a run at the start needs
      // both: 1, five zeros, 2, 3 becomes "1::2:3".
      out += i == 0 ? "::" : ":";
      i += best_length - 1;
      continue;
    }
    bool leading = true;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const int digit = (address[i] >> shift) & 0xF;
      // Drops leading zeros but keeps the last digit, so 0x00a0 gives "a0" and 0 gives "0".
      if (digit != 0 || shift == 0 || !leading) {
        out += kHex[digit];
        leading = false;
      }
    }
    if (i != 7) {
      out += ':';
    }
  }
}

// Domain to ASCII: https://url.spec.whatwg.org/#concept-domain-to-ascii
std::optional<std::string> domain_to_ascii(std::string_view domain) {
  // 1.-2. An ASCII domain is only lower-cased: its "xn--" labels are taken as written, not checked as
  // Punycode, so most hosts never reach the IDNA library.
  std::string result;
  if (is_ascii(domain)) {
    result.assign(domain);
    std::transform(result.begin(), result.end(), result.begin(), to_lower);
  } else {
    // Invalid UTF-8 would decode to U+FFFD, which UTS 46 disallows.
    std::optional<std::string> converted = is_valid_utf8(domain) ? uts46_to_ascii(domain) : std::nullopt;
    if (!converted) {
      return std::nullopt;
    }
    result = std::move(*converted);
  }
  // 3.
  if (result.empty() || std::any_of(result.begin(), result.end(), is_forbidden_domain_code_point)) {
    // Testing the result, not the input, also catches code points that the mapping produces, such
    // as "/" from its full-width form.
    return std::nullopt;
  }
  return result;
}

}  // namespace

// Host parser: https://url.spec.whatwg.org/#concept-host-parser
// The host is serialised as it is read (https://url.spec.whatwg.org/#concept-host-serializer).
std::optional<HostKind> parse_host(std::string_view input, bool is_opaque, std::string& out) {
  // 1.
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) {
      return std::nullopt;
    }
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) {
      return std::nullopt;
    }
    out += '[';
    serialize_ipv6(*address, out);
    out += ']';
    return HostKind::kIpv6;
  }
  // 2.
  if (is_opaque) {
    return parse_opaque_host(input, out);
  }
  // 4. Percent-decoding only when there is something to decode.
  std::string decoded;
  // May come to view decoded, which therefore has to live outside the block below.
  std::string_view domain = input;
  if (input.find('%') != std::string_view::npos) {
    percent_decode(input, decoded);
    domain = decoded;
  }
  // 5.-6.
  const std::optional<std::string> ascii_domain = domain_to_ascii(domain);
  if (!ascii_domain) {
    return std::nullopt;
  }
  // 7.
  if (ends_in_a_number(*ascii_domain)) {
    // There is no falling back to a domain from here: "1.2.3.4.5" ends in a number but has too
    // many parts, so the whole host is refused.
    const std::optional<std::uint32_t> address = parse_ipv4(*ascii_domain);
    if (!address) {
      return std::nullopt;
    }
    serialize_ipv4(*address, out);
    return HostKind::kIpv4;
  }
  // 8.
  out += *ascii_domain;
  return HostKind::kDomain;
}

}  // namespace kavri::url
