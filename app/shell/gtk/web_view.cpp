#include "shell/gtk/web_view.h"

#include <utility>

#include "shell/gtk/features/print.h"

namespace kavri::shell::gtk {
namespace {

using GText = std::unique_ptr<char, GFreeDeleter>;

}  // namespace

WebView::WebView(App::State& state, Engine& engine, WebKitNetworkSession* session,
                 const WindowDescription& description, NavigationHandler on_navigation, std::string origin,
                 Host& host)
    : host_(host),
      engine_(engine),
      observer_(engine.observer()),
      origin_(std::move(origin)),
      bridge_(std::make_unique<Bridge>(state, description.label, observer_)) {
  const auto settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new_with_settings(
      "user-agent", description.user_agent.c_str(), "enable-developer-extras", FALSE,
      "media-playback-requires-user-gesture", FALSE, "enable-back-forward-navigation-gestures", FALSE,
      // Pages may ask for the camera and the microphone; the site prompt asks the user.
      "enable-media-stream", TRUE, nullptr));
  NavigationGate::prepare(settings.get());
  observer_.settings_created(settings.get());
  view_ = GObjectPtr<WebKitWebView>::sink(WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", engine.web_context(), "network-session", session,
                   "settings", settings.get(), "user-content-manager", bridge_->content(), nullptr)));
  g_object_set_data_full(G_OBJECT(view_.get()), kOriginKey, g_strdup(origin_.c_str()), g_free);
  // The minimum inner size is the web view's own, so the frame never counts against it.
  gtk_widget_set_size_request(GTK_WIDGET(view_.get()), static_cast<int>(description.min_inner_size.width),
                              static_cast<int>(description.min_inner_size.height));
  gate_ = std::make_unique<NavigationGate>(
      view_.get(), std::move(on_navigation),
      [this](Fault fault, std::string_view uri) { host_.show_fault(fault, uri, 0); }, observer_);

  signals_.emplace_back(view_.get(), "load-changed", G_CALLBACK(on_load_changed), this);
  signals_.emplace_back(view_.get(), "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  signals_.emplace_back(view_.get(), "print", G_CALLBACK(on_print), this);
  route_page_print(bridge_->content());
  signals_.emplace_back(bridge_->content(),
                        (std::string("script-message-received::") + kPrintMessage).c_str(),
                        G_CALLBACK(on_page_print), this);
  observer_.watch_widget(GTK_WIDGET(view_.get()), "web-view");
}

WebView::~WebView() {
  // Signals first: nothing may call back into a view that is half gone.
  signals_.clear();
  gate_.reset();
  if (body_check_) {
    g_cancellable_cancel(body_check_.get());
  }
}

void WebView::start(const std::string& url) {
  start_url_ = url;
  webkit_web_view_load_uri(view_.get(), url.c_str());
}

void WebView::check_error_answer() {
  WebKitWebResource* resource = webkit_web_view_get_main_resource(view_.get());
  WebKitURIResponse* response = resource == nullptr ? nullptr : webkit_web_resource_get_response(resource);
  if (response == nullptr || webkit_uri_response_get_status_code(response) < 400) {
    return;
  }
  if (body_check_) {
    g_cancellable_cancel(body_check_.get());
  }
  body_check_ = GObjectPtr<GCancellable>::adopt(g_cancellable_new());
  webkit_web_resource_get_data(
      resource, body_check_.get(),
      +[](GObject* source, GAsyncResult* result, gpointer self) noexcept {
        gsize length = 0;
        GError* error = nullptr;
        const GText data(reinterpret_cast<char*>(
            webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source), result, &length, &error)));
        if (error != nullptr) {
          // Cancelled: the view has gone, or a newer page is being checked. The engine has no data
          // to give for an empty body.
          const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
          g_error_free(error);
          if (cancelled) {
            return;
          }
          length = 0;
        }
        auto* web_view = static_cast<WebView*>(self);
        auto* resource = WEBKIT_WEB_RESOURCE(source);
        // An empty body comes as an empty string, its terminating zero counted.
        const bool empty = length == 0 || (length == 1 && data && data.get()[0] == '\0');
        if (!empty || resource != webkit_web_view_get_main_resource(web_view->get())) {
          return;
        }
        const char* uri = webkit_web_resource_get_uri(resource);
        try {
          web_view->host_.show_fault(
              Fault::kEmptyError, uri == nullptr ? "" : uri,
              webkit_uri_response_get_status_code(webkit_web_resource_get_response(resource)));
        } catch (...) {
          // The page stays as the service sent it.
        }
      },
      this);
}

void WebView::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) noexcept {
  auto* web_view = static_cast<WebView*>(self);
  try {
    if (event == WEBKIT_LOAD_COMMITTED) {
      web_view->host_.page_committed();
    } else if (event == WEBKIT_LOAD_FINISHED) {
      const char* uri = webkit_web_view_get_uri(view);
      web_view->observer_.load_finished(uri == nullptr ? "" : uri);
      web_view->check_error_answer();
      if (uri != nullptr && web_view->start_url_ != uri) {
        web_view->engine_.check_spelling();
      }
    }
  } catch (...) {
    // The page stays as the engine shows it.
  }
}

// The page's last picture would stay and answer nothing. Nothing reloads by itself: a page that ends
// its process again shows the fault again.
void WebView::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                        gpointer self) noexcept {
  const char* uri = webkit_web_view_get_uri(view);
  try {
    static_cast<WebView*>(self)->host_.show_fault(
        reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? Fault::kPageOutOfMemory : Fault::kPageCrashed,
        uri == nullptr ? "" : uri, 0);
  } catch (...) {
    // F5 still reloads the page.
  }
}

// Printing is a command: one that fails is not carried out, and the page stays.
gboolean WebView::on_print(WebKitWebView* /*view*/, WebKitPrintOperation* /*operation*/,
                           gpointer self) noexcept {
  try {
    static_cast<WebView*>(self)->host_.print();
  } catch (...) {
    // Not printed.
  }
  return TRUE;
}

void WebView::on_page_print(WebKitUserContentManager* /*content*/, JSCValue* /*message*/,
                            gpointer self) noexcept {
  try {
    static_cast<WebView*>(self)->host_.print();
  } catch (...) {
    // Not printed.
  }
}

}  // namespace kavri::shell::gtk
