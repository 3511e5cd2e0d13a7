/*
 * Only builds the text; the platform's fatal() writes it out and ends the process.
 */
#include "base/fatal.h"

namespace kavri {

std::string fatal_report(std::string_view thread, std::string_view message, const char* file, unsigned line) {
  return "fatal error in thread '" + std::string(thread) + "' at " + file + ":" + std::to_string(line) +
         ":\n" + std::string(message) + "\n";
}

}  // namespace kavri
