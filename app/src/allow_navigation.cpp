#include "src/allow_navigation.h"

#include <optional>
#include <string_view>

#include "build_settings.h"

namespace kavri {
namespace {

// The host is the domain itself or ends with "." + domain; the dot keeps "not" + domain out.
bool is_domain_or_subdomain(std::string_view host, std::string_view domain) {
  if (host == domain) {
    return true;
  }
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

bool is_hand_off_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

// The local asset origin itself: its scheme, its host and no port. Another scheme or port on the same
// host is whatever else listens on the loopback address.
bool is_asset_origin(const url::Url& target) {
  const std::string_view origin = settings::kAssetOrigin;
  const std::string_view scheme = target.scheme();
  const std::string_view host = target.host();
  return !target.port() && origin.size() == scheme.size() + 3 + host.size() && origin.starts_with(scheme) &&
         origin.substr(scheme.size(), 3) == "://" && origin.ends_with(host);
}

// The service host and the gateway domains hold for the web's own schemes only: on another scheme the
// same host is another resource (a network share for file:, an application's own scheme).
bool is_allowed_web_host(const url::Url& target) {
  const std::string_view scheme = target.scheme();
  if (scheme != "http" && scheme != "https") {
    return false;
  }
  const std::string_view host = target.host();
  return host == settings::kServiceHost || is_domain_or_subdomain(host, settings::kGatewayDomainA) ||
         is_domain_or_subdomain(host, settings::kGatewayDomainB);
}

bool is_allowed_window_origin(const url::Url& target) {
  return is_asset_origin(target) || is_allowed_web_host(target);
}

// A blob URL's content belongs to the origin it carries, which the URL Standard reads from its path
// parsed as a URL: an http or https origin, and for any other scheme none (an opaque origin). Whoever
// made the blob runs with that origin once the window shows it.
bool is_allowed_blob(const url::Url& target) {
  const std::optional<url::Url> inner = url::parse(target.path());
  return inner && (inner->scheme() == "http" || inner->scheme() == "https") &&
         is_allowed_window_origin(*inner);
}

}  // namespace

bool is_navigation_allowed(const url::Url& target) {
  const std::string_view scheme = target.scheme();
  if (scheme == "data" || scheme == settings::kAssetScheme || scheme == "about") {
    return true;
  }
  if (scheme == "blob") {
    return is_allowed_blob(target);
  }
  return is_allowed_window_origin(target);
}

bool allow_navigation(const url::Url& target, HandOff& hand_off) {
  if (is_navigation_allowed(target)) {
    return true;
  }
  if (is_hand_off_scheme(target.scheme())) {
    // A failed hand-off changes nothing: the navigation is cancelled all the same.
    static_cast<void>(hand_off.hand_off_url(std::string(target.href())));
  }
  return false;
}

}  // namespace kavri
