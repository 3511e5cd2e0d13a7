#include "shell/gtk/engine.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib/gstdio.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "base/end_signal.h"
#include "base/fatal.h"
#include "shell/gtk/asset_scheme.h"
#include "shell/gtk/features/site_prompt.h"
#include "shell/gtk/languages.h"
#include "shell/gtk/message.h"
#include "shell/gtk/page_guard.h"
#include "shell/gtk/render_path.h"
#include "shell/gtk/window.h"

namespace kavri::shell {
namespace gtk {
namespace {

using GText = std::unique_ptr<char, GFreeDeleter>;

// The page guard is in lib/kavri beside the program's folder, wherever the program was put.
Result<std::string> page_guard_folder() {
  const GText program(g_file_read_link("/proc/self/exe", nullptr));
  if (!program) {
    return Error{"cannot find the program's own path"};
  }
  const GText folder(g_path_get_dirname(program.get()));
  const GText guard_folder(g_build_filename(folder.get(), "..", "lib", "kavri", nullptr));
  const GText guard(g_build_filename(guard_folder.get(), kPageGuardModule, nullptr));
  if (!g_file_test(guard.get(), G_FILE_TEST_IS_REGULAR)) {
    return Error{"the page guard " + std::string(guard.get()) + " is missing"};
  }
  return std::string(guard_folder.get());
}

// The program's folder under one of the user's base folders.
std::string folder_of(const char* parent, const std::string& identifier) {
  const GText path(g_build_filename(parent, identifier.c_str(), nullptr));
  return path.get();
}

Result<std::string> make_folder(std::string path) {
  if (g_mkdir_with_parents(path.c_str(), 0700) != 0) {
    return Error{"cannot create the folder " + path + ": " + g_strerror(errno)};
  }
  return path;
}

// Below this much free space the profile is not opened: the engine takes a write that fails for a broken
// file, and deletes what it had kept in it.
constexpr std::uint64_t kLeastFreeBytes = std::uint64_t{8} * 1024 * 1024;

Result<void> check_space(const std::string& folder) {
  struct statvfs disk = {};
  if (statvfs(folder.c_str(), &disk) != 0) {
    return {};  // the engine's own errors tell the rest
  }
  const std::uint64_t free = std::uint64_t{disk.f_bavail} * disk.f_frsize;
  if (free >= kLeastFreeBytes) {
    return {};
  }
  return Error{"cannot open the profile in " + folder + ": its disk is full (" + std::to_string(free / 1024) +
               " KiB free)"};
}

// Why the folder cannot be written, or nothing when it can: a file of its own, made and removed at once.
std::string why_unwritable(const std::string& folder) {
  const GText probe(g_build_filename(folder.c_str(), ".write-probe-XXXXXX", nullptr));
  const int fd = g_mkstemp_full(probe.get(), O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    return g_strerror(errno);
  }
  close(fd);
  g_unlink(probe.get());
  return {};
}

// The user learns why the program ends, not only a terminal, and that the profile is as it was.
void tell_cannot_open(const Error& error) {
  tell_and_wait("Kavri cannot open its profile",
                "Kavri " + error.message + ". Nothing in the profile has been changed.");
}

// Every download belongs to the window whose page started it; one without a window is not kept, nor is
// one that its window cannot take.
void on_download_started(WebKitNetworkSession* /*session*/, WebKitDownload* download,
                         gpointer /*data*/) noexcept {
  try {
    if (Window* window = Window::of(webkit_download_get_web_view(download)); window != nullptr) {
      window->take_download(download);
      return;
    }
  } catch (...) {
    // Not taken: stopped below.
  }
  webkit_download_cancel(download);
}

// The program's setup: without its window there is nothing to go on with. A session that ended while
// the program was starting gets no window at all.
void on_activate(GApplication* application, gpointer ready) noexcept {
  if (end_signalled()) {
    g_application_quit(application);
    return;
  }
  try {
    (*static_cast<std::function<void()>*>(ready))();
  } catch (...) {
    fatal("the program could not set up its window");
  }
}

}  // namespace

Engine::~Engine() {
  if (end_source_ != 0) {
    g_source_remove(end_source_);
  }
}

Result<void> Engine::start() {
  // The end of the desktop session (and a terminal's hang-up or Ctrl+C) ends the program as the last
  // window's close does: every window closed, its pages' storage handed to the engine, status 0. One
  // that comes while the program starts ends the start where it is, before anything more is opened.
  if (const int end = end_signal_fd(); end >= 0) {
    end_source_ = g_unix_fd_add(end, G_IO_IN, on_end_signal, this);
  }
  const auto ended = [this] { return over_ = end_signalled(); };
  if (ended()) {
    return {};
  }
  choose_render_path();
  // The name people see wherever the desktop names the application: GTK 4.8 names it on the
  // accessibility bus by the program name, which is also the window's class on X11 (the desktop entry's
  // StartupWMClass). The identifier stays its application id (on Wayland, the window's app id) and icon.
  const std::string& identifier = state_.context.config.identity.identifier;
  const std::string& product_name = state_.context.config.identity.product_name;
  const std::string& name = product_name.empty() ? identifier : product_name;
  g_set_prgname(name.c_str());
  g_set_application_name(name.c_str());
  if (!gtk_init_check()) {
    return Error{"cannot open a display"};
  }
  if (ended()) {
    return {};
  }
  if (!g_application_id_is_valid(identifier.c_str())) {
    return Error{"invalid application identifier \"" + identifier + "\""};
  }
  profile_folder_ = folder_of(g_get_user_data_dir(), identifier);
  const auto claimed =
      profile_.claim(identifier, profile_folder_, [this] { return state_.open_another_window(); });
  if (!claimed) {
    tell_cannot_open(claimed.error());
    return claimed.error();
  }
  if (!claimed.value() || ended()) {
    over_ = true;
    return {};
  }
  // Uniqueness is the profile's, not the application's: a copy on another profile is a process of its own.
  application_ =
      GObjectPtr<GtkApplication>::adopt(gtk_application_new(identifier.c_str(), G_APPLICATION_NON_UNIQUE));
  // Without the guard a refused link would reach its server before the window stops it.
  const auto guard = page_guard_folder();
  if (!guard) {
    return guard.error();
  }
  web_context_ = GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new());
  webkit_web_context_set_web_process_extensions_directory(web_context_.get(), guard.value().c_str());
  // The engine starts its network process with the profile's session: made here, as soon as the profile
  // is claimed, the process starts beside the window being made, not after it. A profile that cannot be
  // had is the first window's to report, which asks for the session again.
  static_cast<void>(network_session());
  register_asset_scheme(state_, web_context_.get());
  use_user_languages(web_context_.get());

  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(application_.get()), nullptr, &error)) {
    Error failure{std::string("cannot register the application: ") + error->message};
    g_error_free(error);
    return failure;
  }
  if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(application_.get()))) {
    dark_mode_ = std::make_unique<DarkMode>(bus);
  }
  return {};
}

// The profile, the one this process claimed, is shared by its every window: cookies in SQLite in the
// data folder, so that they survive a restart.
Result<WebKitNetworkSession*> Engine::network_session() {
  if (network_session_) {
    return network_session_.get();
  }
  auto data = make_folder(profile_folder_);
  if (!data) {
    return data.error();
  }
  if (auto space = check_space(data.value()); !space) {
    return space.error();
  }
  auto cache = make_folder(folder_of(g_get_user_cache_dir(), state_.context.config.identity.identifier));
  if (!cache) {
    return cache.error();
  }
  auto session = GObjectPtr<WebKitNetworkSession>::adopt(
      webkit_network_session_new(data.value().c_str(), cache.value().c_str()));
  if (auto trusted = trust_test_certificate(session.get()); !trusted) {
    return trusted.error();
  }
  network_session_ = std::move(session);
  const GText cookies(g_build_filename(data.value().c_str(), "cookies.sqlite", nullptr));
  webkit_cookie_manager_set_persistent_storage(
      webkit_network_session_get_cookie_manager(network_session_.get()), cookies.get(),
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  if (const std::string why = why_unwritable(data.value()); !why.empty()) {
    profile_notice_ =
        "Kavri cannot keep what the service stores on this computer, such as your sign-in and "
        "your settings: its profile folder " +
        data.value() + " cannot be written (" + why +
        "). They last until Kavri closes; what it kept before is untouched.";
  }
  session_signals_.emplace_back(network_session_.get(), "download-started", G_CALLBACK(on_download_started),
                                nullptr);
  // The file keeps the name it has always had: the answers users gave are in it.
  const GText decisions(g_build_filename(data.value().c_str(), "permissions", nullptr));
  site_decisions_path_ = decisions.get();
  share_notification_decisions(web_context_.get(), site_decisions_path_);
  return network_session_.get();
}

// The first window finds a profile that cannot be had, and the program ends for it.
Result<std::unique_ptr<shell::Window>> Engine::open_window(WindowDescription description, StartPage start) {
  if (auto session = network_session(); !session) {
    tell_cannot_open(session.error());
    return session.error();
  }
  return Window::open(state_, *this, std::move(description), std::move(start));
}

Result<void> Engine::trust_test_certificate(WebKitNetworkSession* session) const {
  const TestSettings& test = state_.test_settings;
  if (test.trusted_certificate.empty()) {
    return {};
  }
  GError* error = nullptr;
  const auto certificate = GObjectPtr<GTlsCertificate>::adopt(
      g_tls_certificate_new_from_file(test.trusted_certificate.c_str(), &error));
  if (!certificate) {
    Error failure{"cannot read the certificate " + test.trusted_certificate + ": " + error->message};
    g_error_free(error);
    return failure;
  }
  for (const std::string& host : test.trusted_hosts) {
    webkit_network_session_allow_tls_certificate_for_host(session, certificate.get(), host.c_str());
  }
  return {};
}

void Engine::check_spelling() {
  if (checks_spelling_) {
    return;
  }
  checks_spelling_ = true;
  try {
    check_user_spelling(web_context_.get());
  } catch (...) {
    // Pages are shown without spelling, as on a machine without dictionaries.
  }
}

// Once: the program ends once, however many signals come. Before the loop, only the "already open"
// dialog runs the main context, and it ends as its button would.
gboolean Engine::on_end_signal(gint /*fd*/, GIOCondition /*condition*/, gpointer self) noexcept {
  auto* engine = static_cast<Engine*>(self);
  engine->end_source_ = 0;
  try {
    engine->state_.close_all_windows();
  } catch (...) {
    fatal("cannot close the windows at the end of the session");
  }
  return G_SOURCE_REMOVE;
}

Result<void> Engine::run(std::function<void()> ready) {
  if (over_) {
    return {};
  }
  const SignalConnection activate(application_.get(), "activate", G_CALLBACK(on_activate), &ready);
  // No arguments reach the application: the program has no options, and GLib's own stay off too.
  const int status = g_application_run(G_APPLICATION(application_.get()), 0, nullptr);
  if (status != 0) {
    return Error{"the event loop ended with status " + std::to_string(status)};
  }
  return {};
}

// The application ends by itself once its last window is gone; this also ends a loop that has none yet.
// A start that comes from here on runs on its own once this copy has gone.
void Engine::quit() {
  profile_.end();
  g_application_quit(G_APPLICATION(application_.get()));
}

// An idle source of the default context, which GLib lets any thread add; on the main thread too it
// waits for the loop's next turn, never running inside the signal being handled.
void Engine::after_event(std::function<void()> task) {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      +[](gpointer data) noexcept -> gboolean {
        try {
          (*static_cast<std::function<void()>*>(data))();
        } catch (...) {
          fatal("a task handed to the main thread failed");
        }
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)),
      +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace gtk

Result<std::unique_ptr<Engine>> make_engine(App::State& state) {
  auto engine = std::make_unique<gtk::Engine>(state);
  if (auto started = engine->start(); !started) {
    return started.error();
  }
  return std::unique_ptr<Engine>(std::move(engine));
}

}  // namespace kavri::shell
