// A URL parser and serialiser that follows the WHATWG URL Standard.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kavri::url {

enum class HostKind : std::uint8_t {
  kNone,    // no host at all ("mailto:x", "tel:1")
  kEmpty,   // an empty host ("file:///x", "sc://")
  kDomain,  // a special scheme's domain, in its ASCII form
  kIpv4,    // serialised dotted-decimal
  kIpv6,    // serialised compressed, in brackets
  kOpaque,  // a non-special scheme's host, as written (percent-encoded)
};

// One canonical serialisation plus offsets into it: every accessor is a view into href(), so reading a
// part never allocates.
class Url {
 public:
  std::string_view href() const { return href_; }
  std::string_view scheme() const { return view(0, scheme_end_); }  // lower case, without the ":"
  std::string_view username() const { return view(username_start_, username_end_); }
  std::string_view password() const { return view(password_start_, password_end_); }
  std::string_view host() const { return view(host_start_, host_end_); }  // as serialised; empty when none
  HostKind host_kind() const { return host_kind_; }
  std::optional<std::uint16_t> port() const { return port_; }             // absent when none or the default
  std::string_view path() const { return view(path_start_, path_end_); }  // serialised, or the opaque path
  bool has_opaque_path() const { return opaque_path_; }
  std::optional<std::string_view> query() const;     // without the "?"
  std::optional<std::string_view> fragment() const;  // without the "#"

  bool is_special() const { return special_; }

 private:
  friend class Parser;

  std::string_view view(std::uint32_t begin, std::uint32_t end) const {
    return std::string_view(href_).substr(begin, end - begin);
  }

  std::string href_;
  // Offsets into href_. scheme is [0, scheme_end_); the others are half-open ranges. Without a host, the
  // credential and host ranges are empty at scheme_end_ + 1. A missing query or fragment has
  // query_start_ / fragment_start_ at kNpos; otherwise they point just past the "?" or "#".
  std::uint32_t scheme_end_ = 0;
  std::uint32_t username_start_ = 0, username_end_ = 0;
  std::uint32_t password_start_ = 0, password_end_ = 0;
  std::uint32_t host_start_ = 0, host_end_ = 0;
  std::uint32_t path_start_ = 0, path_end_ = 0;
  std::uint32_t query_start_ = kNpos;
  std::uint32_t fragment_start_ = kNpos;
  std::optional<std::uint16_t> port_;
  HostKind host_kind_ = HostKind::kNone;
  bool special_ = false;
  bool opaque_path_ = false;

  static constexpr std::uint32_t kNpos = 0xFFFFFFFF;
};

// The basic URL parser with an optional base. Input is UTF-8 text; any byte sequence is accepted and
// invalid UTF-8 is read as U+FFFD. Returns nothing on failure; never throws for bad input.
std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

}  // namespace kavri::url
