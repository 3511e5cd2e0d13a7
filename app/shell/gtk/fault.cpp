/*
 * Maps a fault, the page's host and the answer's status to a heading, a detail and a button label.
 * It keeps no state and touches no widget, so the words can be made before anything shows them.
 */
#include "shell/gtk/fault.h"

#include <string>

namespace kavri::shell::gtk {

// The host is copied into the strings, so the view need not outlive the call. An empty host reads
// as "the page", and the status counts for kEmptyError alone.
FaultText describe(Fault fault, std::string_view host, unsigned status) {
  const std::string name = host.empty() ? std::string("the page") : std::string(host);
  const std::string cannot_reach = "Kavri cannot reach " + name;
  switch (fault) {
    case Fault::kPageCrashed:
      return {"This page stopped working", "The part of Kavri that showed it ended unexpectedly.", "Reload"};
    case Fault::kPageOutOfMemory:
      return {"This page stopped working", "It took more memory than this computer could give it.", "Reload"};
    case Fault::kRefused:
      return {cannot_reach,
              "The connection was refused. The service may be down, or a firewall or proxy "
              "may be in the way.",
              "Try again"};
    case Fault::kCutOff:
      return {cannot_reach, "The connection was cut off before the page had loaded.", "Try again"};
    case Fault::kNotFound:
      return {cannot_reach, "The name " + name + " could not be found. Check your internet connection.",
              "Try again"};
    case Fault::kTimedOut:
      return {cannot_reach, name + " took too long to answer.", "Try again"};
    case Fault::kCertificate:
      // No way on to the page: a connection that cannot be trusted is never used.
      return {"The connection to " + name + " is not secure",
              "Its certificate is not one that this computer trusts, so Kavri does not open the page.",
              "Try again"};
    case Fault::kEmptyError:
      return {"Kavri cannot show the page from " + name,
              "The service answered " + std::to_string(status) + " and sent nothing to show.", "Try again"};
    // There is no default label, so that a compiler can warn when a new Fault has no case. kOther
    // leaves the switch for the general text below.
    case Fault::kOther:
      break;
  }
  return {cannot_reach, "The page could not be loaded.", "Try again"};
}

}  // namespace kavri::shell::gtk
