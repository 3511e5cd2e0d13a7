#include "shell/gtk/web_view.h"

#include <utility>

#include "shell/gtk/asset_scheme.h"

namespace kavri::shell::gtk {

WebView::WebView(App::State& state, Engine& engine, WebKitNetworkSession* session,
                 const WindowDescription& description, NavigationHandler on_navigation, std::string origin,
                 std::function<void()> print)
    : print_(std::move(print)),
      engine_(engine),
      observer_(engine.observer()),
      origin_(std::move(origin)),
      bridge_(std::make_unique<Bridge>(state, observer_, print_)) {
  const auto settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new_with_settings(
      "user-agent", description.user_agent.c_str(), "enable-developer-extras", FALSE,
      "media-playback-requires-user-gesture", FALSE, "enable-back-forward-navigation-gestures", FALSE,
      // Pages may ask for the camera and the microphone; the site prompt asks the user.
      "enable-media-stream", TRUE, nullptr));
  NavigationGate::prepare(settings.get());
  if (state.test_settings.stand_in_media_devices) {
    webkit_settings_set_enable_mock_capture_devices(settings.get(), TRUE);
  }
  view_ = GObjectPtr<WebKitWebView>::sink(WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", engine.web_context(), "network-session", session,
                   "settings", settings.get(), "user-content-manager", bridge_->content(), nullptr)));
  g_object_set_data_full(G_OBJECT(view_.get()), kOriginKey, g_strdup(origin_.c_str()), g_free);
  // The minimum inner size is the web view's own, so the frame never counts against it.
  gtk_widget_set_size_request(GTK_WIDGET(view_.get()), static_cast<int>(description.min_inner_size.width),
                              static_cast<int>(description.min_inner_size.height));
  recovery_ = std::make_unique<Recovery>(view_.get(), observer_);
  gate_ = std::make_unique<NavigationGate>(view_.get(), std::move(on_navigation), *recovery_, observer_);

  signals_.emplace_back(view_.get(), "load-changed", G_CALLBACK(on_load_changed), this);
  signals_.emplace_back(view_.get(), "print", G_CALLBACK(on_print), this);
  observer_.watch_widget(GTK_WIDGET(view_.get()), "web-view");
}

WebView::~WebView() {
  // Signals first: nothing may call back into a view that is half gone.
  signals_.clear();
  gate_.reset();
  recovery_.reset();
}

void WebView::start(const std::string& url) {
  start_url_ = url;
  webkit_web_view_load_uri(view_.get(), url.c_str());
}

void WebView::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) noexcept {
  auto* web_view = static_cast<WebView*>(self);
  try {
    if (event == WEBKIT_LOAD_FINISHED) {
      const char* uri = webkit_web_view_get_uri(view);
      web_view->observer_.load_finished(uri == nullptr ? "" : uri);
      if (uri != nullptr && web_view->start_url_ != uri) {
        web_view->engine_.check_spelling();
      }
    }
  } catch (...) {
    // The page stays as the engine shows it.
  }
}

// Printing is a command: one that fails is not carried out, and the page stays.
gboolean WebView::on_print(WebKitWebView* /*view*/, WebKitPrintOperation* /*operation*/,
                           gpointer self) noexcept {
  try {
    static_cast<WebView*>(self)->print_();
  } catch (...) {
    // Not printed.
  }
  return TRUE;
}

}  // namespace kavri::shell::gtk
