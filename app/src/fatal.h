// The one way the program ends on a failure it cannot go on from: a report on standard error (the
// failing thread's name, the source location, the message), then an immediate abnormal end with no
// clean-up. Each platform supplies its own end.
#pragma once

#include <source_location>
#include <string_view>

namespace kavri {

[[noreturn]] void fatal(std::string_view message, std::source_location where = std::source_location::current());

}  // namespace kavri
