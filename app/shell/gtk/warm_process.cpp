#include "shell/gtk/warm_process.h"

#include <utility>

#include "base/fatal.h"

namespace kavri::shell::gtk {
namespace {

// The engine keeps a process whose last page closed after one round trip to it, to see that it still
// answers; this leaves that round trip time on a busy machine. A navigation that comes earlier gets a new
// process, as it would have without this one.
constexpr guint kKeepMilliseconds = 300;

}  // namespace

WarmProcess::WarmProcess(WebKitWebView* like, std::string origin) : origin_(std::move(origin)) {
  view_ = GObjectPtr<WebKitWebView>::sink(WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", webkit_web_view_get_context(like), "network-session",
      webkit_web_view_get_network_session(like), "settings", webkit_web_view_get_settings(like), nullptr)));
  signals_.emplace_back(view_.get(), "load-changed", G_CALLBACK(on_load_changed), this);
  signals_.emplace_back(view_.get(), "load-failed", G_CALLBACK(on_load_failed), this);
  signals_.emplace_back(view_.get(), "web-process-terminated", G_CALLBACK(on_terminated), this);
  // The document's URL is the base URI: the process commits to the site without sending a request.
  webkit_web_view_load_html(view_.get(), "", (origin_ + "/").c_str());
}

WarmProcess::~WarmProcess() {
  if (source_ != 0) {
    g_source_remove(source_);
  }
  signals_.clear();
}

void WarmProcess::when_ready(std::function<void()> then) {
  if (done_) {
    then();
  } else {
    waiting_.push_back(std::move(then));
  }
}

// A failure here would leave what waits on the process waiting until its time runs out; ending the wait
// at once costs nothing but the process.
void WarmProcess::on_load_changed(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer self) noexcept {
  auto* warm = static_cast<WarmProcess*>(self);
  try {
    if (event == WEBKIT_LOAD_FINISHED) {
      warm->close_soon();
    }
  } catch (...) {
    warm->stop_waiting();
  }
}

// Without its page the process is of no use: nothing is worth waiting for.
gboolean WarmProcess::on_load_failed(WebKitWebView* /*view*/, WebKitLoadEvent /*event*/, char* /*uri*/,
                                     GError* /*error*/, gpointer self) noexcept {
  static_cast<WarmProcess*>(self)->stop_waiting();
  return TRUE;
}

void WarmProcess::on_terminated(WebKitWebView* /*view*/, WebKitWebProcessTerminationReason /*reason*/,
                                gpointer self) noexcept {
  static_cast<WarmProcess*>(self)->stop_waiting();
}

void WarmProcess::close_soon() {
  if (source_ != 0 || done_) {
    return;
  }
  source_ = g_idle_add(
      [](gpointer data) noexcept -> gboolean {
        auto* warm = static_cast<WarmProcess*>(data);
        warm->signals_.clear();
        warm->view_ = {};
        warm->source_ = g_timeout_add(
            kKeepMilliseconds,
            [](gpointer kept) noexcept -> gboolean {
              auto* warm_kept = static_cast<WarmProcess*>(kept);
              warm_kept->source_ = 0;
              warm_kept->stop_waiting();
              return G_SOURCE_REMOVE;
            },
            warm);
        return G_SOURCE_REMOVE;
      },
      this);
}

// What waits runs here, inside the engine's and the main loop's callbacks: nothing of it may escape.
void WarmProcess::stop_waiting() noexcept {
  if (done_) {
    return;
  }
  done_ = true;
  try {
    for (auto& then : std::exchange(waiting_, {})) {
      then();
    }
  } catch (...) {
    fatal("a navigation held for the warm process cannot go on");
  }
}

}  // namespace kavri::shell::gtk
