// The GTK 4 + WebKitGTK 6.0 engine: the application and its loop, the web context that every web view
// shares, and the profile's network session.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "shell/app_state.h"
#include "shell/gtk/features/dark_mode.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/observer.h"
#include "shell/gtk/profile_claim.h"

namespace kavri::shell::gtk {

class Engine final : public shell::Engine {
 public:
  explicit Engine(App::State& state) : state_(state), profile_(observer()) {}
  ~Engine() override;

  // Opens the display, claims the profile and makes the application and the web context, with the page
  // guard and the asset scheme, and the profile's network session; fails when any but the session cannot
  // be had. When another copy has the profile, this start hands over to it and the loop never runs; nor
  // does it when the session has ended (base/end_signal.h) before the start is through.
  Result<void> start();

  Result<std::unique_ptr<shell::Window>> open_window(WindowDescription description, StartPage start) override;
  Result<void> run(std::function<void()> ready) override;
  void quit() override;
  void after_event(std::function<void()> task) override;

  GtkApplication* application() const { return application_.get(); }
  WebKitWebContext* web_context() const { return web_context_.get(); }
  // The profile, made at the start; fails when its folders cannot be made.
  Result<WebKitNetworkSession*> network_session();
  // Why the profile cannot keep what pages store, for the first window to show; empty when it can, and
  // once taken.
  std::string take_profile_notice() { return std::exchange(profile_notice_, {}); }
  // The profile's file of what the user let each site do; known once the network session is made.
  const std::string& site_decisions_path() const { return site_decisions_path_; }
  // Spelling is for the pages that people type in, not for the program's own start page: a window turns
  // it on once it has loaded another page, so the dictionaries keep out of the start's way. Once, for
  // every window.
  void check_spelling();
  // The application's observer; in the program, one that observes nothing.
  EngineObserver& observer() { return state_.observer ? *state_.observer : unobserved_; }

 private:
  static gboolean on_end_signal(gint fd, GIOCondition condition, gpointer self) noexcept;
  // The test build's certificate, trusted by the session for its hosts.
  Result<void> trust_test_certificate(WebKitNetworkSession* session) const;

  App::State& state_;
  EngineObserver unobserved_;
  guint end_source_ = 0;  // waits for the end signals, until the first
  ProfileClaim profile_;
  std::string profile_folder_;  // the data folder that the claim holds and the network session uses
  bool over_ = false;           // this start has ended before its loop: handed over, or the session ended
  GObjectPtr<GtkApplication> application_;
  GObjectPtr<WebKitWebContext> web_context_;
  GObjectPtr<WebKitNetworkSession> network_session_;
  std::vector<SignalConnection> session_signals_;  // undone before the session goes
  std::string site_decisions_path_;
  std::string profile_notice_;
  bool checks_spelling_ = false;
  std::unique_ptr<DarkMode> dark_mode_;
};

}  // namespace kavri::shell::gtk
