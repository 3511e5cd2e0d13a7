// kavri-e2e: the program with the observer that the end-to-end tests read, which writes every event as
// one tab-separated line on standard output, flushed at once. Its test settings trust the local test
// service's certificate for the hosts it serves (KAVRI_TEST_TLS_CERT, KAVRI_TEST_TLS_HOSTS, comma-separated)
// and give pages the engine's stand-in camera and microphone (the test machines have none).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/gtk/observer.h"
#include "shell/shell.h"
#include "src/program.h"

namespace {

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

  void watch_widget(GtkWidget* widget, std::string_view name) override;
};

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

// The hosts of a comma-separated list, without empty ones.
std::vector<std::string> hosts_of(std::string_view list) {
  std::vector<std::string> hosts;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    if (comma > start) {
      hosts.emplace_back(list.substr(start, comma - start));
    }
    start = comma + 1;
  }
  return hosts;
}

kavri::shell::TestSettings test_settings() {
  kavri::shell::TestSettings settings;
  settings.stand_in_media_devices = true;
  const char* certificate = std::getenv("KAVRI_TEST_TLS_CERT");
  const char* hosts = std::getenv("KAVRI_TEST_TLS_HOSTS");
  if (certificate != nullptr && hosts != nullptr) {
    settings.trusted_certificate = certificate;
    settings.trusted_hosts = hosts_of(hosts);
  }
  return settings;
}

}  // namespace

int main() {
  kavri::shell::Builder builder;
  builder.observer(std::make_shared<LineObserver>()).test_settings(test_settings());
  kavri::run_program(std::move(builder));
}
