// What the test build (kavri-e2e) adds to the shell: it trusts the test service's certificate and
// reports what happens, one line per event on standard output. The program's build links the empty
// hooks of no_test_hooks.cpp.
#pragma once

#include <gtk/gtk.h>

#include <string_view>

#include <webkit/webkit.h>

namespace kavri::shell::gtk::test_hooks {

void network_session_created(WebKitNetworkSession* session);
// The test build gives pages the engine's stand-in camera and microphone: the test machines have none.
void settings_created(WebKitSettings* settings);
void load_finished(std::string_view uri);
void main_response(std::string_view uri, unsigned status, std::string_view content_type);
void navigation(std::string_view uri, bool allowed);
void new_window(std::string_view uri);
void command(std::string_view key, std::string_view origin, bool refused);
// event is "started", "finished", "failed" or "refused"; subject the file or the refused address.
void download(std::string_view event, std::string_view subject, std::string_view detail);
void find(std::string_view text, unsigned matches);
// The stock actions of a context menu as it is shown.
void context_menu(std::string_view actions);
void permission(std::string_view kind, std::string_view origin, std::string_view decision);
// The window shows its own view in place of the page.
void fault(std::string_view kind, std::string_view heading, std::string_view detail);
// This copy handed its start over to the copy that has the profile open ("sent"), or opened a window
// for another start ("received").
void hand_over(std::string_view event);
// Reports where the widget is, in its surface's coordinates, once it is first drawn, so that a test can
// click it.
void watch_widget(GtkWidget* widget, std::string_view name);

}  // namespace kavri::shell::gtk::test_hooks
