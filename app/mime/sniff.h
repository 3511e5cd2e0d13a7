// Content-type sniffing after the WHATWG MIME Sniffing Standard.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kavri::mime {

// The type of a resource that came with none: the standard's rules for identifying an unknown MIME type,
// with scriptable types (HTML, XML, PDF) sniffed. A known signature gives its type; otherwise the
// resource is "text/plain" when it holds no binary data byte and "application/octet-stream" when it does.
// Font signatures are recognised as well, ahead of archives.
std::string_view sniff(std::span<const std::uint8_t> resource);

}  // namespace kavri::mime
