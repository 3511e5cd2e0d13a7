// What the window shows in place of a page it cannot show: the page's process ended, or its top-level
// load failed. The words are the shell's own, the same whatever the engine.
#pragma once

#include <string>
#include <string_view>

namespace kavri::shell {

enum class Fault {
  page_crashed,        // the process that showed the page ended
  page_out_of_memory,  // the engine ended it for the memory it took
  refused,             // nothing accepted the connection
  cut_off,             // the connection closed or was reset before the page had come
  not_found,           // the host's name does not resolve
  timed_out,
  certificate,  // the host's certificate is not one the system trusts
  empty_error,  // an error status with nothing to show
  other,
};

struct FaultText {
  std::string heading;
  std::string detail;
  std::string action;  // the one button's label: it shows the page again
};

// host: the host of the page the window tried to show; status: the answer's status, for empty_error.
FaultText describe(Fault fault, std::string_view host, unsigned status);

}  // namespace kavri::shell
