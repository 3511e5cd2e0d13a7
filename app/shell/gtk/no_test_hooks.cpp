// The program's build observes nothing.
#include "shell/gtk/test_hooks.h"

namespace kavri::shell::gtk::test_hooks {

void network_session_created(WebKitNetworkSession* /*session*/) {}
void settings_created(WebKitSettings* /*settings*/) {}
void load_finished(std::string_view /*uri*/) {}
void main_response(std::string_view /*uri*/, unsigned /*status*/, std::string_view /*content_type*/) {}
void navigation(std::string_view /*uri*/, bool /*allowed*/) {}
void new_window(std::string_view /*uri*/) {}
void command(std::string_view /*key*/, std::string_view /*origin*/, bool /*refused*/) {}

void download(std::string_view /*event*/, std::string_view /*subject*/, std::string_view /*detail*/) {}
void find(std::string_view /*text*/, unsigned /*matches*/) {}
void context_menu(std::string_view /*actions*/) {}
void permission(std::string_view /*kind*/, std::string_view /*origin*/, std::string_view /*decision*/) {}
void fault(std::string_view /*kind*/, std::string_view /*heading*/, std::string_view /*detail*/) {}
void hand_over(std::string_view /*event*/) {}
void watch_widget(GtkWidget* /*widget*/, std::string_view /*name*/) {}

}  // namespace kavri::shell::gtk::test_hooks
