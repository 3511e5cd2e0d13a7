// kavri-e2e: the program with the observer that the end-to-end tests read. It trusts the local test
// service's certificate for the hosts it serves, gives pages the engine's stand-in camera and microphone
// (the test machines have none), and writes every event as one tab-separated line on standard output,
// flushed at once.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/observer.h"
#include "shell/shell.h"
#include "src/program.h"

namespace {

using kavri::shell::gtk::GObjectPtr;

void emit(std::initializer_list<std::string_view> fields) {
  std::string line;
  for (const std::string_view field : fields) {
    if (!line.empty()) {
      line += '\t';
    }
    line += field;
  }
  line += '\n';
  static std::mutex mutex;
  const std::scoped_lock lock(mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

class LineObserver final : public kavri::shell::EngineObserver {
 public:
  void navigation(std::string_view uri, bool allowed) override {
    emit({"navigation", uri, allowed ? "allow" : "cancel"});
  }
  void load_finished(std::string_view uri) override { emit({"load-finished", uri}); }
  void main_response(std::string_view uri, unsigned status, std::string_view content_type) override {
    emit({"main-response", uri, std::to_string(status), content_type});
  }
  void new_window(std::string_view uri) override { emit({"new-window", uri}); }
  void command(std::string_view key, std::string_view origin, bool refused) override {
    emit({"command", key, origin, refused ? "refused" : "granted"});
  }
  void download(std::string_view event, std::string_view subject, std::string_view detail) override {
    emit({"download", event, subject, detail});
  }
  void find(std::string_view text, unsigned matches) override {
    emit({"find", text, std::to_string(matches)});
  }
  void context_menu(std::string_view actions) override { emit({"context-menu", actions}); }
  void site_prompt(std::string_view kinds, std::string_view origin, std::string_view decision) override {
    emit({"site-prompt", kinds, origin, decision});
  }
  void fault(std::string_view kind, std::string_view heading, std::string_view detail) override {
    emit({"fault", kind, heading, detail});
  }
  void hand_over(std::string_view event) override { emit({"hand-over", event}); }
  void notice(std::string_view kind, std::string_view text) override { emit({"notice", kind, text}); }

  void network_session_created(WebKitNetworkSession* session) override;
  void settings_created(WebKitSettings* settings) override {
    webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
  }
  void watch_widget(GtkWidget* widget, std::string_view name) override;
};

void LineObserver::network_session_created(WebKitNetworkSession* session) {
  const char* cert_file = std::getenv("KAVRI_TEST_TLS_CERT");
  const char* hosts = std::getenv("KAVRI_TEST_TLS_HOSTS");
  if (cert_file == nullptr || hosts == nullptr) {
    return;
  }
  GError* error = nullptr;
  const auto certificate =
      GObjectPtr<GTlsCertificate>::adopt(g_tls_certificate_new_from_file(cert_file, &error));
  if (!certificate) {
    std::fprintf(stderr, "kavri-e2e: cannot read %s: %s\n", cert_file, error->message);
    g_error_free(error);
    return;
  }
  const std::string_view list = hosts;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string host(list.substr(start, comma - start));
    if (!host.empty()) {
      webkit_network_session_allow_tls_certificate_for_host(session, certificate.get(), host.c_str());
    }
    start = comma + 1;
  }
}

// Reported once its place has held for a few frames: a notice that is still being laid out, or one that
// the next notice pushes up, is not where a click should go.
void LineObserver::watch_widget(GtkWidget* widget, std::string_view name) {
  struct Watch {
    std::string name;
    std::string place;
    int steady = 0;
  };
  gtk_widget_add_tick_callback(
      widget,
      +[](GtkWidget* shown, GdkFrameClock*, gpointer data) noexcept -> gboolean {
        auto& watch = *static_cast<Watch*>(data);
        GtkNative* native = gtk_widget_get_native(shown);
        graphene_rect_t bounds;
        if (native == nullptr || !gtk_widget_get_mapped(shown) ||
            !gtk_widget_compute_bounds(shown, GTK_WIDGET(native), &bounds)) {
          return G_SOURCE_CONTINUE;
        }
        double x = 0;
        double y = 0;
        gtk_native_get_surface_transform(native, &x, &y);
        const auto number = [](double value) { return std::to_string(static_cast<int>(value)); };
        std::string place = number(x + bounds.origin.x) + '\t' + number(y + bounds.origin.y) + '\t' +
                            number(bounds.size.width) + '\t' + number(bounds.size.height);
        watch.steady = place == watch.place ? watch.steady + 1 : 0;
        watch.place = std::move(place);
        if (watch.steady < 10) {
          return G_SOURCE_CONTINUE;
        }
        emit({"widget", watch.name, watch.place});
        return G_SOURCE_REMOVE;
      },
      new Watch{.name = std::string(name), .place = {}, .steady = 0},
      +[](gpointer data) { delete static_cast<Watch*>(data); });
}

}  // namespace

int main() {
  kavri::shell::Builder builder;
  builder.observer(std::make_shared<LineObserver>());
  kavri::run_program(std::move(builder));
}
