// UTS 46 ToASCII, the one step of host parsing that needs Unicode tables. Each platform supplies it from
// its own IDNA library (idna_icu.cpp, idna_win32.cpp); the rest of domain to ASCII is in host.cpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kavri::url {

// UTS 46 ToASCII of a valid UTF-8 domain with the flags the URL Standard sets when beStrict is false:
// CheckHyphens, UseSTD3ASCIIRules, VerifyDnsLength, Transitional_Processing and IgnoreInvalidPunycode off;
// CheckBidi and CheckJoiners on. Returns the ASCII form, or nothing when ToASCII records an error.
std::optional<std::string> uts46_to_ascii(std::string_view domain_utf8);

}  // namespace kavri::url
