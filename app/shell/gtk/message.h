// What a start tells the user when it goes no further: a dialog of its own, with no window behind it,
// that waits for its answer or for the end of the session; nothing where no display can be opened.
#pragma once

#include <string>

namespace kavri::shell::gtk {

void tell_and_wait(const std::string& heading, const std::string& text);

}  // namespace kavri::shell::gtk
