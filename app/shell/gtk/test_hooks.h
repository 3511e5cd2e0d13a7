// What the test build (kavri-e2e) adds to the shell: it trusts the test service's certificate and
// reports what happens, one line per event on standard output. The program's build links the empty
// hooks of no_test_hooks.cpp.
#pragma once

#include <webkit/webkit.h>

#include <string_view>

namespace kavri::shell::gtk::test_hooks {

void network_session_created(WebKitNetworkSession* session);
void load_finished(std::string_view uri);
void main_response(std::string_view uri, unsigned status, std::string_view content_type);
void navigation(std::string_view uri, bool allowed);
void new_window(std::string_view uri);
void command(std::string_view key, std::string_view origin, bool refused);

}  // namespace kavri::shell::gtk::test_hooks
