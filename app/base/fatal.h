// The one way the program ends on a failure it cannot go on from: a report on standard error (the
// failing thread's name, the source location, the message), then an immediate abnormal end with no
// clean-up. Each platform supplies its own end.
#pragma once

#include <string>
#include <string_view>

namespace kavri {

// The call's file and line come from builtins that both of our compilers know (clang 14 has no
// std::source_location).
[[noreturn]] void fatal(std::string_view message, const char* file = __builtin_FILE(),
                        unsigned line = __builtin_LINE());

// The report's text, the same on every platform.
std::string fatal_report(std::string_view thread, std::string_view message, const char* file, unsigned line);

}  // namespace kavri
