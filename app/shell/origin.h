// The origin text of a URL, as the window origin and the asset handler's answers use it.
#pragma once

#include <string>

#include "url/url.h"

namespace kavri::shell {

// scheme "://" host, plus ":" port when the URL has a port that is not the scheme's default.
std::string origin_of(const url::Url& url);

}  // namespace kavri::shell
