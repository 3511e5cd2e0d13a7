// What the navigation decision reads from a URL: scheme, host and its kind, port and serialisation,
// including for the inputs that try to hide one host behind another.
#include "url/url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "idna_skip.h"

namespace kavri::url {
namespace {

struct HostCase {
  std::string_view input;
  std::string_view scheme, host;
  HostKind kind;
  // Empty when the URL names no port and also when it names its scheme's default: ":443" under
  // https gives no port and leaves the href, while ":8080" under http stays in both.
  std::optional<std::uint16_t> port;
  std::string_view href;
};

TEST(UrlParts, SchemeHostKindAndPort) {
  constexpr HostCase kCases[] = {
      {"HTTPS://Books.EXAMPLE.com/home",
       "https",
       "books.example.com",
       HostKind::kDomain,
       {},
       "https://books.example.com/home"},
      {"http://books.example.com:8080", "http", "books.example.com", HostKind::kDomain, 8080,
       "http://books.example.com:8080/"},
      {"https://books.example.com:443/",
       "https",
       "books.example.com",
       HostKind::kDomain,
       {},
       "https://books.example.com/"},
      {"http://0x7f.1/", "http", "127.0.0.1", HostKind::kIpv4, {}, "http://127.0.0.1/"},
      {"http://[0:0::1]:81/", "http", "[::1]", HostKind::kIpv6, 81, "http://[::1]:81/"},
      {"sc://Opaque.Host/p", "sc", "Opaque.Host", HostKind::kOpaque, {}, "sc://Opaque.Host/p"},
      {"file:///etc/hosts", "file", "", HostKind::kEmpty, {}, "file:///etc/hosts"},
      {"file://localhost/x", "file", "", HostKind::kEmpty, {}, "file:///x"},
      {"mailto:someone@example.com", "mailto", "", HostKind::kNone, {}, "mailto:someone@example.com"},
      {"tel:+1-555-0100", "tel", "", HostKind::kNone, {}, "tel:+1-555-0100"},
      {"about:blank", "about", "", HostKind::kNone, {}, "about:blank"},
      {"data:text/html,<b>x</b>", "data", "", HostKind::kNone, {}, "data:text/html,<b>x</b>"},
      {"blob:https://a.example/1-2", "blob", "", HostKind::kNone, {}, "blob:https://a.example/1-2"},
      // Disguises: each names one host while looking like another.
      {"https://pay.example.com\\@evil.test/",
       "https",
       "pay.example.com",
       HostKind::kDomain,
       {},
       "https://pay.example.com/@evil.test/"},
      {"https://pay.example.com@evil.test/",
       "https",
       "evil.test",
       HostKind::kDomain,
       {},
       "https://pay.example.com@evil.test/"},
      {"https://evil.test#@pay.example.com/",
       "https",
       "evil.test",
       HostKind::kDomain,
       {},
       "https://evil.test/#@pay.example.com/"},
      {"https://pay.exa\tmple.c\nom/",
       "https",
       "pay.example.com",
       HostKind::kDomain,
       {},
       "https://pay.example.com/"},
      {"https://pay%2Eexample%2ecom/",
       "https",
       "pay.example.com",
       HostKind::kDomain,
       {},
       "https://pay.example.com/"},
      {"https://pay\xEF\xBC\x8E"
       "example\xE3\x80\x82"
       "com/",
       "https",
       "pay.example.com",
       HostKind::kDomain,
       {},
       "https://pay.example.com/"},
      {"https://\xEF\xBD\x90\xEF\xBD\x81\xEF\xBD\x99.example.com/",
       "https",
       "pay.example.com",
       HostKind::kDomain,
       {},
       "https://pay.example.com/"},
      {"https:\\\\\\pay.example.com/x/../y",
       "https",
       "pay.example.com",
       HostKind::kDomain,
       {},
       "https://pay.example.com/y"},
      {"https://2130706433/", "https", "127.0.0.1", HostKind::kIpv4, {}, "https://127.0.0.1/"},
      {"https://example.com./", "https", "example.com.", HostKind::kDomain, {}, "https://example.com./"},
      {"https://b\xC3\xBC"
       "cher.example/",
       "https",
       "xn--bcher-kva.example",
       HostKind::kDomain,
       {},
       "https://xn--bcher-kva.example/"},
  };
  testing::IdnaSkips skips;
  for (const HostCase& c : kCases) {
    if (skips.leave_out(c.input)) {
      continue;
    }
    SCOPED_TRACE(c.input);
    const std::optional<Url> url = parse(c.input);
    // Stops the whole test, not just this row, because the lines below dereference the result;
    // later rows and the report are then not reached.
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), c.scheme);
    EXPECT_EQ(url->host(), c.host);
    EXPECT_EQ(url->host_kind(), c.kind);
    EXPECT_EQ(url->port(), c.port);
    EXPECT_EQ(url->href(), c.href);
  }
  skips.report();
}

// Each input must give an empty optional; a thrown exception would fail the test as well. Several
// sit just past a limit: port 65536 is one above the 16-bit maximum, and 256 is one above what an
// IPv4 part can hold.
TEST(UrlParts, FailuresAreValuesNotExceptions) {
  for (const std::string_view input :
       {"", "https://", "https://exa mple.com/", "https://example.com:65536/", "https://[::1/",
        "https://1.2.3.256/", "https://%00/", "https://xn--a\xF0/", "https://\xE2\x80\x8D/", "//no-scheme",
        "http://a.b.0x100000000/", "https://user@/"}) {
    SCOPED_TRACE(input);
    EXPECT_FALSE(parse(input));
  }
}

// Invalid UTF-8 reads as U+FFFD, one per maximal subpart, before tabs and newlines go: a tab cannot join
// two halves of a sequence into a character.
TEST(UrlParts, InvalidUtf8ReadsAsReplacementCharacters) {
  constexpr std::string_view kFffd = "%EF%BF%BD";
  // The number is how many replacement characters the path must hold. F0 9F 98 is a valid start
  // cut short, so it counts once; after E0 the byte 80 is not allowed, so each counts alone; ED A0
  // 80 would be a surrogate and F4 90 80 80 lies above U+10FFFF, so every byte counts.
  constexpr std::pair<std::string_view, int> kCases[] = {
      {"https://h/\xC3", 1},
      {"https://h/\xE0\x80", 2},
      {"https://h/\xF0\x9F\x98", 1},
      {"https://h/\xED\xA0\x80", 3},
      {"https://h/\xC3\t\xA9", 2},
      {"https://h/\xFF\xFE", 2},
      {"https://h/\xF4\x90\x80\x80", 4},
  };
  for (const auto& [input, replacements] : kCases) {
    // Prints the input with its unprintable bytes escaped, since these strings are not valid
    // UTF-8.
    SCOPED_TRACE(::testing::PrintToString(input));
    const std::optional<Url> url = parse(input);
    ASSERT_TRUE(url);
    std::string path = "/";
    for (int i = 0; i < replacements; ++i) {
      path += kFffd;
    }
    EXPECT_EQ(url->path(), path);
  }
  // A complete four-byte sequence is kept and percent-encoded byte by byte, with no replacement.
  EXPECT_EQ(parse("https://h/\xF0\x9F\x98\x80")->path(), "/%F0%9F%98%80");
  // The same stray byte that a path accepts as U+FFFD makes a host fail.
  EXPECT_FALSE(parse("https://\xC3.example/"));
}

TEST(UrlParts, RelativeToABase) {
  // Sets every component, so that each row below shows which ones a relative input keeps.
  const std::optional<Url> base = parse("https://user:pw@books.example.com:8443/a/b/c?q#f");
  ASSERT_TRUE(base);
  EXPECT_EQ(base->username(), "user");
  EXPECT_EQ(base->password(), "pw");
  EXPECT_EQ(base->query(), "q");
  EXPECT_EQ(base->fragment(), "f");
  // "d" replaces only the last segment, and ".." steps beyond the root are dropped. "?r" keeps the
  // path, "#g" keeps the query too, and the empty input keeps everything but the fragment.
  // "//other.example/" brings its own authority, so user, password and port all go.
  constexpr std::pair<std::string_view, std::string_view> kCases[] = {
      {"d", "https://user:pw@books.example.com:8443/a/b/d"},
      {"../../../../d?x", "https://user:pw@books.example.com:8443/d?x"},
      {"?r", "https://user:pw@books.example.com:8443/a/b/c?r"},
      {"#g", "https://user:pw@books.example.com:8443/a/b/c?q#g"},
      {"//other.example/", "https://other.example/"},
      {"", "https://user:pw@books.example.com:8443/a/b/c?q"},
  };
  for (const auto& [input, href] : kCases) {
    SCOPED_TRACE(input);
    const std::optional<Url> url = parse(input, &*base);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->href(), href);
  }
}

}  // namespace
}  // namespace kavri::url
