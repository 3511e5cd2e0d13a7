#include "shell/gtk/warm_process.h"

#include <utility>

#include "shell/origin.h"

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

bool WarmProcess::is_worth_waiting_for(const url::Url& target) const {
  return !kept_ && origin_of(target) == origin_;
}

void WarmProcess::when_kept(std::function<void()> then) {
  if (kept_) {
    then();
  } else {
    waiting_.push_back(std::move(then));
  }
}

void WarmProcess::on_load_changed(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer self) noexcept {
  if (event == WEBKIT_LOAD_FINISHED) {
    static_cast<WarmProcess*>(self)->close_soon();
  }
}

// Without its page the process is of no use: nothing is worth waiting for.
gboolean WarmProcess::on_load_failed(WebKitWebView* /*view*/, WebKitLoadEvent /*event*/, char* /*uri*/,
                                     GError* /*error*/, gpointer self) noexcept {
  static_cast<WarmProcess*>(self)->kept();
  return TRUE;
}

void WarmProcess::on_terminated(WebKitWebView* /*view*/, WebKitWebProcessTerminationReason /*reason*/,
                                gpointer self) noexcept {
  static_cast<WarmProcess*>(self)->kept();
}

void WarmProcess::close_soon() {
  if (source_ != 0 || kept_) {
    return;
  }
  source_ = g_idle_add(
      [](gpointer data) -> gboolean {
        auto* warm = static_cast<WarmProcess*>(data);
        warm->signals_.clear();
        warm->view_ = {};
        warm->source_ = g_timeout_add(
            kKeepMilliseconds,
            [](gpointer kept) -> gboolean {
              auto* warm_kept = static_cast<WarmProcess*>(kept);
              warm_kept->source_ = 0;
              warm_kept->kept();
              return G_SOURCE_REMOVE;
            },
            warm);
        return G_SOURCE_REMOVE;
      },
      this);
}

void WarmProcess::kept() {
  if (kept_) {
    return;
  }
  kept_ = true;
  for (auto& then : std::exchange(waiting_, {})) {
    then();
  }
}

}  // namespace kavri::shell::gtk
