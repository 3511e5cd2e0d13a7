/*
 * Parses version text from the outside in: the build section is cut off first, then the
 * pre-release section, and what remains must be three dot-separated numbers. The numbers are
 * checked before the identifiers of either section, so text with several mistakes reports the one
 * in the numbers. The helpers share no state and work on views into the caller's text, and the
 * first failure ends the parse with a message that quotes the whole text.
 */
#include "semver/semver.h"

#include <limits>
#include <optional>

namespace kavri::semver {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// True for empty text as well, so callers rule that out first.
bool all_digits(std::string_view text) {
  for (const char c : text) {
    if (!is_digit(c)) {
      return false;
    }
  }
  return true;
}

Error error(std::string_view what, std::string_view text) {
  return Error{std::string(what) + " in version \"" + std::string(text) + "\""};
}

// A numeric part: digits only, no leading zero, fits in 64 bits.
std::optional<std::uint64_t> parse_number(std::string_view digits) {
  if (digits.empty() || !all_digits(digits) || (digits.size() > 1 && digits[0] == '0')) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (const char c : digits) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, since unsigned overflow would wrap silently. With value
    // 1844674407370955161, a digit 5 gives exactly the 64-bit maximum and passes; a digit 6 lowers
    // the limit to 1844674407370955160 and is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      return std::nullopt;
    }
    value = value * 10 + digit;
  }
  return value;
}

// Splits a "-" or "+" section into its dot-separated identifiers. Numeric pre-release identifiers must
// not have a leading zero; build metadata may.
Result<std::vector<std::string>> parse_identifiers(std::string_view section, bool pre_release,
                                                   std::string_view text) {
  const std::string_view kind = pre_release ? "pre-release identifier" : "build identifier";
  std::vector<std::string> identifiers;
  while (true) {
    const std::size_t dot = section.find('.');
    const std::string_view identifier = section.substr(0, dot);
    if (identifier.empty()) {
      return error("empty " + std::string(kind), text);
    }
    for (const char c : identifier) {
      if (!is_identifier_char(c)) {
        return error("invalid character in " + std::string(kind), text);
      }
    }
    // "01" is refused, while "0" and "01a" pass.
    if (pre_release && identifier.size() > 1 && identifier[0] == '0' && all_digits(identifier)) {
      return error("leading zero in numeric " + std::string(kind), text);
    }
    identifiers.emplace_back(identifier);
    if (dot == std::string_view::npos) {
      return identifiers;
    }
    // After a trailing dot, as in "alpha.", this leaves an empty section, which the next round
    // refuses as an empty identifier.
    section.remove_prefix(dot + 1);
  }
}

}  // namespace

Result<Version> parse(std::string_view text) {
  std::string_view core = text;
  // Absent and empty differ: "1.2.3" has no pre-release, while "1.2.3-" has an empty one, which is
  // an error.
  std::optional<std::string_view> pre_release;
  std::optional<std::string_view> build;
  // Build metadata starts at the first "+"; a "-" before it starts the pre-release (hyphens may also
  // appear inside identifiers, so only the first one counts).
  if (const std::size_t plus = core.find('+'); plus != std::string_view::npos) {
    build = core.substr(plus + 1);
    core = core.substr(0, plus);
  }
  // "1.0.0-a-b+c-d" splits into core "1.0.0", pre-release "a-b" and build "c-d".
  if (const std::size_t minus = core.find('-'); minus != std::string_view::npos) {
    pre_release = core.substr(minus + 1);
    core = core.substr(0, minus);
  }

  static constexpr std::string_view kPartNames[] = {"major", "minor", "patch"};
  std::uint64_t parts[3] = {};
  for (int i = 0; i < 3; ++i) {
    const std::size_t dot = core.find('.');
    if ((i < 2) != (dot != std::string_view::npos)) {
      return error("expected major.minor.patch", text);
    }
    const std::string_view digits = core.substr(0, dot);
    const std::optional<std::uint64_t> number = parse_number(digits);
    // parse_number gives no reason, so its tests are repeated in order to name one; what passes
    // them all was too large.
    if (!number) {
      const std::string_view name = kPartNames[i];
      if (digits.empty()) {
        return error("empty " + std::string(name) + " version", text);
      }
      if (!all_digits(digits)) {
        return error("non-digit in " + std::string(name) + " version", text);
      }
      if (digits[0] == '0') {
        return error("leading zero in " + std::string(name) + " version", text);
      }
      return error(std::string(name) + " version too large", text);
    }
    parts[i] = *number;
    if (dot != std::string_view::npos) {
      core.remove_prefix(dot + 1);
    }
  }

  Version version;
  version.major = parts[0];
  version.minor = parts[1];
  version.patch = parts[2];
  if (pre_release) {
    Result<std::vector<std::string>> identifiers = parse_identifiers(*pre_release, true, text);
    if (!identifiers) {
      return identifiers.error();
    }
    version.pre_release = std::move(identifiers).value();
  }
  if (build) {
    // Passing false lets "007" stand, kept as text with its zeros.
    Result<std::vector<std::string>> identifiers = parse_identifiers(*build, false, text);
    if (!identifiers) {
      return identifiers.error();
    }
    version.build = std::move(identifiers).value();
  }
  return version;
}

}  // namespace kavri::semver
