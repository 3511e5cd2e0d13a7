// The text that a hand-off gives the system for a URL.
#pragma once

#include <string>
#include <string_view>

namespace kavri {

// The URL's serialisation with every byte percent-encoded that is not a URL code point of the URL
// Standard: controls, space, '"', '<', '>', '\', '^', '`', '{', '|', '}', DEL and every non-ASCII
// byte. The serialisation keeps some of those in opaque paths ("mailto:x\" /s \"y"), and Windows puts
// the text into the handler's command line, where they would end the argument. '%' (an escape
// already), '#' (the fragment) and '[' ']' (an IPv6 host) stay. Applying it twice changes nothing more.
std::string hand_off_text(std::string_view url);

}  // namespace kavri
