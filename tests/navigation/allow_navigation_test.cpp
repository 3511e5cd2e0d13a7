#include "src/allow_navigation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "build_settings.h"
#include "tests/url/idna_skip.h"
#include "url/url.h"

namespace kavri {
namespace {

// Records every hand-off; answers with an error when told to, as a system without a handler would.
class RecordingHandOff : public HandOff {
 public:
  explicit RecordingHandOff(bool fail = false) : fail_(fail) {}
  Result<void> hand_off_url(std::string url) override {
    urls.push_back(std::move(url));
    if (fail_) {
      return Error{"no handler"};
    }
    return {};
  }
  std::vector<std::string> urls;

 private:
  bool fail_;
};

std::string upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
  return out;
}

// Fills the build settings into a case's text, so the tables hold whatever values the build was
// configured with: {scheme}, {asset}, {origin} (the local asset origin), {service}, {a}, {b}; {SERVICE}
// and {A} in upper case.
std::string expand(std::string_view pattern) {
  const std::pair<std::string_view, std::string> fields[] = {
      {"{scheme}", std::string(settings::kAssetScheme)}, {"{asset}", std::string(settings::kAssetHost)},
      {"{origin}", std::string(settings::kAssetOrigin)}, {"{service}", std::string(settings::kServiceHost)},
      {"{SERVICE}", upper(settings::kServiceHost)},      {"{a}", std::string(settings::kGatewayDomainA)},
      {"{A}", upper(settings::kGatewayDomainA)},         {"{b}", std::string(settings::kGatewayDomainB)},
  };
  std::string out(pattern);
  for (const auto& [field, value] : fields) {
    for (std::size_t at = out.find(field); at != std::string::npos; at = out.find(field, at + value.size())) {
      out.replace(at, field.size(), value);
    }
  }
  return out;
}

url::Url parsed(std::string_view text) {
  std::optional<url::Url> url = url::parse(text);
  EXPECT_TRUE(url.has_value()) << text;
  return url.value_or(url::Url{});
}

TEST(AllowNavigation, AllowsTheLocalSchemesTheServiceAndTheGateways) {
  const std::string_view cases[] = {
      // The launcher page and the service's home page.
      "{origin}/",
      "{origin}/index.html?x=1#top",
      "https://{service}/home",
      // Plain http and any port on an allowed host.
      "http://{service}/home",
      "https://{service}:8443/home",
      "https://{SERVICE}/home",
      "HTTPS://{SERVICE}:443/",
      // The gateways themselves and their subdomains at any depth.
      "https://{a}/pay",
      "https://checkout.{a}/c/pay",
      "https://a.b.c.{a}/",
      "https://CHECKOUT.{A}/",
      "https://{b}/",
      "https://www.sandbox.{b}/checkoutnow?token=1",
      // The local schemes, whatever they point to.
      "about:blank",
      "about:srcdoc",
      "data:text/html,<script>location='https://evil.example/'</script>",
      "{scheme}://localhost/index.html",
      "{scheme}://evil.example/",
      // Blobs that the service or a gateway made: their origin is one the window may show.
      "blob:https://{service}/5f6c2a1e-0d8b-4c1e-9a57-0b7d7e1b2f11",
      "blob:http://{service}:8080/5f6c2a1e-0d8b-4c1e-9a57-0b7d7e1b2f11",
      "blob:HTTPS://{SERVICE}/5f6c2a1e-0d8b-4c1e-9a57-0b7d7e1b2f11#part",
      "blob:https://checkout.{a}/5f6c2a1e-0d8b-4c1e-9a57-0b7d7e1b2f11",
      "blob:https://{b}/5f6c2a1e-0d8b-4c1e-9a57-0b7d7e1b2f11",
  };
  for (const std::string_view pattern : cases) {
    const std::string text = expand(pattern);
    SCOPED_TRACE(text);
    RecordingHandOff hand_off;
    EXPECT_TRUE(allow_navigation(parsed(text), hand_off));
    EXPECT_TRUE(hand_off.urls.empty());
  }
}

struct Refused {
  std::string_view text;
  std::string_view handed_off;  // the parser's serialisation
};

TEST(AllowNavigation, RefusesAndHandsOffOtherWebMailAndTelephoneUrls) {
  const Refused cases[] = {
      {"https://example.com/", "https://example.com/"},
      // Subdomains of the service and names with a trailing dot are other hosts.
      {"https://www.{service}/home", "https://www.{service}/home"},
      {"https://{service}./home", "https://{service}./home"},
      {"https://{a}./", "https://{a}./"},
      {"https://checkout.{b}./", "https://checkout.{b}./"},
      // Letters, not a dot, in front of a gateway domain; a gateway name inside another host.
      {"https://not{a}/", "https://not{a}/"},
      {"https://x-{b}/", "https://x-{b}/"},
      {"https://{a}.evil.example/", "https://{a}.evil.example/"},
      {"https://{service}@evil.example/", "https://{service}@evil.example/"},
      {"https://evil.example/{service}?host={a}#{b}", "https://evil.example/{service}?host={a}#{b}"},
      {"https://{service}%2Eevil.example/", "https://{service}.evil.example/"},
      // Addresses.
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/"},
      {"http://0x7f.1/", "http://127.0.0.1/"},
      {"https://[::1]/", "https://[::1]/"},
      {"https://[2001:DB8:0:0::1]:443/", "https://[2001:db8::1]/"},
      // The local asset host on another scheme or port, or a name beside it, is whatever listens on the
      // loopback address there.
      {"http://{asset}:8080/", "http://{asset}:8080/"},
      {"https://{asset}/", "https://{asset}/"},
      {"http://www.{asset}/", "http://www.{asset}/"},
      {"http://{asset}./", "http://{asset}./"},
      // Mail and telephone links have no host.
      {"mailto:books@example.com?subject=Invoice%2042", "mailto:books@example.com?subject=Invoice%2042"},
      {"tel:+441632960961", "tel:+441632960961"},
      // What goes out is the serialisation: lower case, default port dropped, dot segments resolved,
      // fragment kept, punycode host.
      {"HTTPS://Example.COM:443/a/./b/../c?Q=1#Frag", "https://example.com/a/c?Q=1#Frag"},
      {"http://example.com:80", "http://example.com/"},
      {"https://b\xc3\xbc"
       "cher.example/",
       "https://xn--bcher-kva.example/"},
  };
  url::testing::IdnaSkips skips;
  for (const Refused& c : cases) {
    const std::string text = expand(c.text);
    if (skips.leave_out(text)) {
      continue;
    }
    SCOPED_TRACE(text);
    RecordingHandOff hand_off;
    EXPECT_FALSE(allow_navigation(parsed(text), hand_off));
    EXPECT_EQ(hand_off.urls, std::vector<std::string>{expand(c.handed_off)});
  }
  skips.report();
}

TEST(AllowNavigation, CancelsOtherSchemesWithoutHandingOff) {
  const std::string_view cases[] = {
      "file:///etc/passwd",
      "file:///C:/Windows/System32/calc.exe",
      "ftp://ftp.example.com/pub/",
      "javascript:alert(1)",
      "ms-settings:privacy",
      "myapp://open?doc=1",
      "ws://example.com/",
      // A non-special scheme keeps its host as written, so an upper-case allowed host is another host.
      "sc://{SERVICE}/",
      // An allowed host on a scheme other than http and https: a network share, a file server, an
      // application's own scheme, a socket.
      "file://{service}/share",
      "file://checkout.{a}/share/invoice.pdf",
      "ftp://pay.{a}/",
      "myapp://{service}/open",
      "myapp://{b}/",
      "wss://{service}/socket",
      // Blobs of an origin the window may not show: another site, an opaque origin (the URL Standard
      // reads an origin only from an http, https or file path), a path that is no URL.
      "blob:https://evil.example/5f6c2a1e-0d8b-4c1e-9a57-0b7d7e1b2f11",
      "blob:https://{service}.evil.example/5f6c2a1e",
      "blob:https://www.{service}/5f6c2a1e",
      "blob:https://not{a}/5f6c2a1e",
      "blob:http://{asset}:8080/5f6c2a1e",
      "blob:null/5f6c2a1e-0d8b-4c1e-9a57-0b7d7e1b2f11",
      "blob:file://{service}/5f6c2a1e",
      "blob:ftp://{service}/5f6c2a1e",
      "blob:myapp://{service}/5f6c2a1e",
      "blob:blob:https://{service}/5f6c2a1e",
      "blob:5f6c2a1e-0d8b-4c1e-9a57-0b7d7e1b2f11",
      "blob:",
  };
  for (const std::string_view pattern : cases) {
    const std::string text = expand(pattern);
    SCOPED_TRACE(text);
    RecordingHandOff hand_off;
    EXPECT_FALSE(allow_navigation(parsed(text), hand_off));
    EXPECT_TRUE(hand_off.urls.empty());
  }
}

// The local asset host counts only as the origin that this platform's engine serves: on Windows
// http://<asset host>, on Linux, where the asset scheme serves the built-in pages, not at all.
TEST(AllowNavigation, TheLocalAssetHostHoldsOnlyAsThePlatformsAssetOrigin) {
  const std::string plain_http = expand("http://{asset}");
  const bool served_over_http = settings::kAssetOrigin == plain_http;
  for (const std::string& text : {plain_http + "/", plain_http + ":80/index.html"}) {
    SCOPED_TRACE(text);
    RecordingHandOff hand_off;
    EXPECT_EQ(allow_navigation(parsed(text), hand_off), served_over_http);
    EXPECT_EQ(hand_off.urls.size(), served_over_http ? 0U : 1U);
  }
  // The blob of the asset origin has the origin the URL Standard gives it: its own over http, none for
  // the asset scheme.
  RecordingHandOff hand_off;
  EXPECT_EQ(allow_navigation(parsed(expand("blob:{origin}/5f6c2a1e")), hand_off), served_over_http);
  EXPECT_TRUE(hand_off.urls.empty());
}

TEST(AllowNavigation, AFailedHandOffStillCancelsAndIsAskedAgainNextTime) {
  RecordingHandOff hand_off(/*fail=*/true);
  const url::Url target = parsed("tel:+441632960961");
  EXPECT_FALSE(allow_navigation(target, hand_off));
  EXPECT_FALSE(allow_navigation(target, hand_off));
  EXPECT_EQ(hand_off.urls, (std::vector<std::string>{"tel:+441632960961", "tel:+441632960961"}));
}

}  // namespace
}  // namespace kavri
