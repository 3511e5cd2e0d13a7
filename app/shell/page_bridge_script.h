// The page-side entry point of the command bridge, `window.__KAVRI__.invoke(command, payload)`, the
// same on every engine: it keeps the promises of the requests in flight and sends and takes the page
// messages as text. Each engine supplies only the transport that carries the text.
#pragma once

#include <string>
#include <string_view>

namespace kavri::shell {

// The entry point's script around `transport`: a script function that takes the function to call with
// each answer's text and returns the function that sends a message's text, or null when the document
// has no way to the shell (the entry point then stays away).
std::string page_bridge_script(std::string_view transport);

}  // namespace kavri::shell
