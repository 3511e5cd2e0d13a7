#include "src/allow_navigation.h"

#include <string_view>

#include "build_settings.h"

namespace kavri {
namespace {

// The host is the domain itself or ends with "." + domain; the dot keeps "notstripe.com" out.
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

}  // namespace

bool is_navigation_allowed(const url::Url& target) {
  const std::string_view scheme = target.scheme();
  if (scheme == "data" || scheme == "blob" || scheme == settings::kAssetScheme || scheme == "about") {
    return true;
  }
  // host() is empty when the URL has none, which matches no host setting.
  const std::string_view host = target.host();
  return host == settings::kAssetHost || host == settings::kServiceHost ||
         is_domain_or_subdomain(host, settings::kGatewayDomainA) ||
         is_domain_or_subdomain(host, settings::kGatewayDomainB);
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
