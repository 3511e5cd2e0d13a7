#include "shell/origin.h"

namespace kavri::shell {

std::string origin_of(const url::Url& url) {
  // Appended piece by piece: GCC 12 at -O3 reads `"://" + std::string&&` as an overlapping copy and warns.
  std::string origin(url.scheme());
  origin.append("://").append(url.host());
  if (url.port()) {
    origin.append(":").append(std::to_string(*url.port()));
  }
  return origin;
}

}  // namespace kavri::shell
