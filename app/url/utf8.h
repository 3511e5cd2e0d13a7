// UTF-8 validation and the WHATWG decoder's replacement of invalid sequences.
#pragma once

#include <string>
#include <string_view>

namespace kavri::url {

// True when every byte is below 0x80; reads eight bytes at a time.
bool is_ascii(std::string_view text);

bool is_valid_utf8(std::string_view text);

// Appends text with every invalid sequence replaced by U+FFFD, as the WHATWG UTF-8 decoder does: one
// replacement per maximal subpart of a sequence.
void append_replacing_invalid_utf8(std::string_view text, std::string& out);

}  // namespace kavri::url
