// What the window shows in place of a page it cannot show: the page's process ended, or its top-level
// load failed. The words are the shell's own, the same whatever the engine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kavri::shell::gtk {

enum class Fault : std::uint8_t {
  kPageCrashed,      // the process that showed the page ended
  kPageOutOfMemory,  // the engine ended it for the memory it took
  kRefused,          // nothing accepted the connection
  kCutOff,           // the connection closed or was reset before the page had come
  kNotFound,         // the host's name does not resolve
  kTimedOut,
  kCertificate,  // the host's certificate is not one the system trusts
  kEmptyError,   // an error status with nothing to show
  kOther,
};

struct FaultText {
  std::string heading;
  std::string detail;
  std::string action;  // the one button's label: it shows the page again
};

// host: the host of the page the window tried to show; status: the answer's status, for empty_error.
FaultText describe(Fault fault, std::string_view host, unsigned status);

}  // namespace kavri::shell::gtk
