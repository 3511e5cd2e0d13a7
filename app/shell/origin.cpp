#include "shell/origin.h"

namespace kavri::shell {

std::string origin_of(const url::Url& url) {
  std::string origin = std::string(url.scheme()) + "://" + std::string(url.host());
  if (url.port()) {
    origin += ":" + std::to_string(*url.port());
  }
  return origin;
}

}  // namespace kavri::shell
