#include "shell/gtk/web_window.h"

#include <memory>
#include <string_view>
#include <utility>

#include "shell/gtk/bridge.h"
#include "shell/gtk/context_menu.h"
#include "shell/gtk/features/print.h"
#include "shell/gtk/features/shortcuts.h"
#include "shell/gtk/inner_size.h"
#include "shell/gtk/page_guard.h"
#include "shell/gtk/warm_process.h"

namespace kavri::shell::gtk {
namespace {

// Where a web view keeps the window it belongs to.
constexpr char kWindowKey[] = "kavri-web-window";

using GText = std::unique_ptr<char, GFreeDeleter>;

// On a click on a link the engine opens a connection to the link's host at once (a proxy CONNECT and the
// TLS handshake), ahead of the navigation and of the page guard, which stops only the request: a refused
// host would still learn of the click. The same feature serves <link rel=preconnect>. An engine that
// lacks it has nothing to turn off.
void turn_off_link_preconnect(WebKitSettings* settings) {
  using FeatureList = RefPtr<WebKitFeatureList, webkit_feature_list_ref, webkit_feature_list_unref>;
  const FeatureList features = FeatureList::adopt(webkit_settings_get_all_features());
  for (gsize i = 0; i < webkit_feature_list_get_length(features.get()); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features.get(), i);
    if (std::string_view(webkit_feature_get_identifier(feature)) == "LinkPreconnect") {
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
  }
}

const char* header(WebKitURIRequest* request, const char* name) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  return headers == nullptr ? nullptr : soup_message_headers_get_one(headers, name);
}

}  // namespace

WebWindow* WebWindow::of(WebKitWebView* view) {
  return view == nullptr ? nullptr : static_cast<WebWindow*>(g_object_get_data(G_OBJECT(view), kWindowKey));
}

Result<std::unique_ptr<Window>> WebWindow::open(App::State& state, Engine& engine,
                                                WindowDescription description, StartPage start) {
  auto session = engine.network_session();
  if (!session) {
    return session.error();
  }
  std::string next_origin = std::move(description.next_origin);
  std::unique_ptr<WebWindow> window(
      new WebWindow(state, engine, session.value(), std::move(description), std::move(start.origin)));
  webkit_web_view_load_uri(window->view(), start.url.c_str());
  if (!next_origin.empty()) {
    window->warm_ = std::make_unique<WarmProcess>(window->view(), std::move(next_origin));
  }
  gtk_window_present(window->window_.get());
  return std::unique_ptr<Window>(std::move(window));
}

WebWindow::WebWindow(App::State& state, Engine& engine, WebKitNetworkSession* session,
                     WindowDescription description, std::string origin)
    : state_(state),
      observer_(engine.observer()),
      label_(std::move(description.label)),
      origin_(std::move(origin)),
      on_navigation_(std::move(description.on_navigation)),
      bridge_(std::make_unique<Bridge>(state, label_, observer_)) {
  const auto settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new_with_settings(
      "user-agent", description.user_agent.c_str(), "enable-developer-extras", FALSE,
      "media-playback-requires-user-gesture", FALSE, "enable-back-forward-navigation-gestures", FALSE,
      // Pages may ask for the camera and the microphone; the site prompt asks the user.
      "enable-media-stream", TRUE, nullptr));
  turn_off_link_preconnect(settings.get());
  observer_.settings_created(settings.get());
  view_ = GObjectPtr<WebKitWebView>::sink(WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", engine.web_context(), "network-session", session,
                   "settings", settings.get(), "user-content-manager", bridge_->content(), nullptr)));
  g_object_set_data_full(G_OBJECT(view_.get()), kOriginKey, g_strdup(origin_.c_str()), g_free);
  // The minimum inner size is the web view's own, so the frame never counts against it.
  gtk_widget_set_size_request(GTK_WIDGET(view_.get()), static_cast<int>(description.min_inner_size.width),
                              static_cast<int>(description.min_inner_size.height));

  window_ = GObjectPtr<GtkWindow>::retain(GTK_WINDOW(gtk_application_window_new(engine.application())));
  gtk_window_set_title(window_.get(), description.title.c_str());
  gtk_window_set_icon_name(window_.get(), state.context.config.identity.identifier.c_str());
  if (const auto& icon = state.context.default_window_icon; icon && !icon->pixels.empty()) {
    const auto bytes = RefPtr<GBytes, g_bytes_ref, g_bytes_unref>::adopt(
        g_bytes_new(icon->pixels.data(), icon->pixels.size()));
    icon_ = GObjectPtr<GdkTexture>::adopt(
        gdk_memory_texture_new(static_cast<int>(icon->width), static_cast<int>(icon->height),
                               GDK_MEMORY_R8G8B8A8, bytes.get(), static_cast<gsize>(icon->width) * 4));
  }
  // The find bar above the page, the download notices over its foot.
  find_bar_ = std::make_unique<FindBar>(view_.get(), observer_);
  downloads_ = std::make_unique<Downloads>(
      [this](const url::Url& target) { return decide_top_level(target); }, observer_);
  fault_view_ = std::make_unique<FaultView>(
      GTK_WIDGET(view_.get()),
      [this] {
        if (fault_reloads_) {
          webkit_web_view_reload(view_.get());
        } else {
          webkit_web_view_load_uri(view_.get(), fault_uri_.c_str());
        }
      },
      observer_);
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_append(GTK_BOX(column), find_bar_->widget());
  gtk_widget_set_vexpand(fault_view_->widget(), TRUE);
  gtk_box_append(GTK_BOX(column), fault_view_->widget());
  GtkWidget* overlay = gtk_overlay_new();
  gtk_overlay_set_child(GTK_OVERLAY(overlay), column);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), downloads_->notices());
  gtk_window_set_child(window_.get(), overlay);
  set_inner_size(window_.get(), overlay, static_cast<int>(description.inner_size.width),
                 static_cast<int>(description.inner_size.height));
  guard_input();
  add_shortcuts(window_.get(), view_.get(), *find_bar_, *fault_view_);
  site_prompt_ = std::make_unique<SitePrompt>(engine.application(), window_.get(), view_.get(),
                                              engine.site_decisions_path(), observer_);
  g_object_set_data(G_OBJECT(view_.get()), kWindowKey, this);

  signals_.emplace_back(view_.get(), "decide-policy", G_CALLBACK(on_decide_policy), this);
  signals_.emplace_back(view_.get(), "load-changed", G_CALLBACK(on_load_changed), this);
  signals_.emplace_back(view_.get(), "load-failed", G_CALLBACK(on_load_failed), this);
  signals_.emplace_back(view_.get(), "load-failed-with-tls-errors", G_CALLBACK(on_tls_errors), this);
  signals_.emplace_back(view_.get(), "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  signals_.emplace_back(view_.get(), "context-menu", G_CALLBACK(trim_context_menu), &observer_);
  signals_.emplace_back(view_.get(), "print", G_CALLBACK(on_print), this);
  route_page_print(bridge_->content());
  signals_.emplace_back(bridge_->content(),
                        (std::string("script-message-received::") + kPrintMessage).c_str(),
                        G_CALLBACK(on_page_print), this);
  signals_.emplace_back(window_.get(), "realize", G_CALLBACK(on_realize), this);
  signals_.emplace_back(window_.get(), "destroy", G_CALLBACK(on_destroy), this);
  observer_.watch_widget(GTK_WIDGET(view_.get()), "web-view");
}

WebWindow::~WebWindow() {
  // Signals first: nothing may call back into a window that is half gone.
  signals_.clear();
  if (body_check_) {
    g_cancellable_cancel(body_check_.get());
  }
  // The engine may keep the view a while longer, for a download that is still running.
  g_object_set_data(G_OBJECT(view_.get()), kWindowKey, nullptr);
  if (window_) {
    gtk_window_destroy(window_.get());
  }
}

// Zoom by Ctrl+wheel and by pinching is the engine's; it never sees those events. A file dragged onto
// the window from outside is taken here, ahead of the web view, and answered as handled, so no page
// receives it and the window never navigates to a file URL. Ctrl+plus and Ctrl+minus are not bound to zoom in
// this engine at all.
void WebWindow::guard_input() {
  GtkWidget* window = GTK_WIDGET(window_.get());

  GtkEventController* scroll = gtk_event_controller_scroll_new(GTK_EVENT_CONTROLLER_SCROLL_BOTH_AXES);
  gtk_event_controller_set_propagation_phase(scroll, GTK_PHASE_CAPTURE);
  g_signal_connect(
      scroll, "scroll",
      G_CALLBACK(+[](GtkEventControllerScroll* controller, double, double, gpointer) noexcept -> gboolean {
        const GdkModifierType state =
            gtk_event_controller_get_current_event_state(GTK_EVENT_CONTROLLER(controller));
        return (state & GDK_CONTROL_MASK) != 0 ? TRUE : FALSE;
      }),
      nullptr);
  gtk_widget_add_controller(window, scroll);

  GtkGesture* pinch = gtk_gesture_zoom_new();
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(pinch), GTK_PHASE_CAPTURE);
  g_signal_connect(pinch, "begin",
                   G_CALLBACK(+[](GtkGesture* gesture, GdkEventSequence* sequence, gpointer) noexcept {
                     gtk_gesture_set_sequence_state(gesture, sequence, GTK_EVENT_SEQUENCE_CLAIMED);
                   }),
                   nullptr);
  gtk_widget_add_controller(window, GTK_EVENT_CONTROLLER(pinch));

  GtkDropTargetAsync* drop = gtk_drop_target_async_new(nullptr, static_cast<GdkDragAction>(GDK_ACTION_ALL));
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(drop), GTK_PHASE_CAPTURE);
  // Only files from outside: a drag that starts in this program is the page's own (HTML5 drag and
  // drop) and goes on to it, and so does text dragged in from elsewhere.
  g_signal_connect(drop, "accept",
                   G_CALLBACK(+[](GtkDropTargetAsync*, GdkDrop* offered, gpointer) noexcept -> gboolean {
                     GdkContentFormats* formats = gdk_drop_get_formats(offered);
                     const bool files = gdk_content_formats_contain_gtype(formats, GDK_TYPE_FILE_LIST) ||
                                        gdk_content_formats_contain_mime_type(formats, "text/uri-list");
                     return files && gdk_drop_get_drag(offered) == nullptr ? TRUE : FALSE;
                   }),
                   nullptr);
  const auto refuse = +[](GtkDropTargetAsync*, GdkDrop*, double, double, gpointer) noexcept -> GdkDragAction {
    return GDK_ACTION_COPY;
  };
  g_signal_connect(drop, "drag-enter", G_CALLBACK(refuse), nullptr);
  g_signal_connect(drop, "drag-motion", G_CALLBACK(refuse), nullptr);
  g_signal_connect(
      drop, "drop",
      G_CALLBACK(+[](GtkDropTargetAsync*, GdkDrop* dropped, double, double, gpointer) noexcept -> gboolean {
        gdk_drop_finish(dropped, static_cast<GdkDragAction>(0));
        return TRUE;
      }),
      nullptr);
  gtk_widget_add_controller(window, GTK_EVENT_CONTROLLER(drop));

  // GTK binds Ctrl+Shift+I and Ctrl+Shift+D to its own inspector, which could reach into the web view;
  // the window takes those keys before anything else sees them.
  GtkEventController* keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  g_signal_connect(keys, "key-pressed",
                   G_CALLBACK(+[](GtkEventControllerKey*, guint keyval, guint, GdkModifierType state,
                                  gpointer) noexcept -> gboolean {
                     const auto wanted = static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK);
                     if ((state & GDK_MODIFIER_MASK & ~GDK_LOCK_MASK) != wanted) {
                       return FALSE;
                     }
                     const guint key = gdk_keyval_to_lower(keyval);
                     return key == GDK_KEY_i || key == GDK_KEY_d ? TRUE : FALSE;
                   }),
                   nullptr);
  gtk_widget_add_controller(window, keys);
}

// This engine reports a middle click, or a Ctrl- or Shift-click that the link interceptor left alone, as
// an ordinary navigation of the frame; elsewhere it is a request for a new window, and it is swallowed
// like one.
bool WebWindow::asks_for_new_window(WebKitNavigationAction* action) {
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
    return false;
  }
  const unsigned modifiers = webkit_navigation_action_get_modifiers(action);
  return webkit_navigation_action_get_mouse_button(action) == 2 ||
         (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0;
}

bool WebWindow::decide_top_level(const url::Url& target) {
  const bool allowed = on_navigation_ ? on_navigation_(target) : true;
  observer_.navigation(target.href(), allowed);
  return allowed;
}

// The navigation action does not say which frame it is for. What it does carry, on redirects, is the
// fetch destination: "document" is the main frame, anything else a sub-frame. A navigation without one
// is let through here and decided when its frame is known: when its main-frame request fails because
// the page guard stopped it before it was sent; what gets past the guard, at the main resource's
// response, or, for a URL the engine cannot load (mailto:, tel:, unknown schemes), when the main
// frame's load fails.
bool WebWindow::decide_navigation(WebKitNavigationPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  if (asks_for_new_window(action)) {
    observer_.new_window(uri == nullptr ? "" : uri);
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return true;
  }
  const auto target = url::parse(uri == nullptr ? "" : uri);
  if (!target) {
    // Whatever the frame, the engine has nothing it could sensibly load.
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    observer_.navigation(uri == nullptr ? "" : uri, false);
    return true;
  }
  const char* destination = header(request, "Sec-Fetch-Dest");
  if (destination == nullptr || std::string_view(destination) != "document") {
    webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
    return true;
  }
  if (decide_top_level(*target)) {
    allowed_uri_ = uri;
    if (warm_ && warm_->is_worth_waiting_for(*target)) {
      warm_->when_kept([held = GObjectPtr<WebKitPolicyDecision>::retain(WEBKIT_POLICY_DECISION(decision))] {
        webkit_policy_decision_use(held.get());
      });
    } else {
      webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
    }
  } else {
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  }
  return true;
}

bool WebWindow::decide_response(WebKitResponsePolicyDecision* decision) {
  if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) {
    return false;
  }
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
  const std::string_view uri_text = uri == nullptr ? "" : uri;
  const char* mime = webkit_uri_response_get_mime_type(response);
  observer_.main_response(uri_text, webkit_uri_response_get_status_code(response),
                          mime == nullptr ? "" : mime);
  const bool already_allowed = uri_text == allowed_uri_;
  allowed_uri_.clear();
  if (already_allowed) {
    return false;
  }
  const auto target = url::parse(uri_text);
  if (!target || !decide_top_level(*target)) {
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return true;
  }
  return false;
}

// Only main-frame loads fail here. A request that the page guard stopped is decided now, by its
// original URI, and handed off. A load that we cancelled, or that another navigation replaced, was
// decided already.
bool WebWindow::decide_failed_load(const char* uri, GError* error) {
  const std::string_view uri_text = uri == nullptr ? "" : uri;
  if (const std::string_view stopped = std::string_view(kStoppedScheme);
      uri_text.size() > stopped.size() && uri_text.starts_with(stopped) && uri_text[stopped.size()] == ':') {
    allowed_uri_.clear();
    const GText original(g_uri_unescape_string(uri + stopped.size() + 1, nullptr));
    if (const auto target = url::parse(original ? original.get() : "")) {
      decide_top_level(*target);
    }
    return true;
  }
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, WEBKIT_POLICY_ERROR,
                      WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
    allowed_uri_.clear();
    return true;
  }
  fail_load(uri_text, fault_of(error));
  return true;
}

// Any other failure of a top-level load: one that was let through undecided (a URL the engine cannot
// load: mailto:, tel:, unknown schemes) is decided now, and a refused one leaves the window on the page
// it showed. An allowed page that did not come shows the window's fault view, never the engine's bare
// error text.
void WebWindow::fail_load(std::string_view uri, Fault fault) {
  const bool already_allowed = uri == allowed_uri_;
  allowed_uri_.clear();
  if (!already_allowed) {
    const auto target = url::parse(uri);
    if (!target || !decide_top_level(*target)) {
      return;
    }
  }
  show_fault(fault, uri, 0);
}

void WebWindow::show_fault(Fault fault, std::string_view uri, unsigned status) {
  const auto target = url::parse(uri);
  fault_uri_ = uri;
  fault_reloads_ = fault == Fault::kPageCrashed || fault == Fault::kPageOutOfMemory;
  fault_view_->show(fault, describe(fault, target ? target->host() : std::string_view(), status));
}

// An error status with an empty body would leave the window white: the fault view says what the
// service answered instead. An error page with content is shown as the service sent it.
void WebWindow::check_error_answer() {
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
          // Cancelled: the window has gone, or a newer page is being checked. The engine has no data
          // to give for an empty body.
          const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
          g_error_free(error);
          if (cancelled) {
            return;
          }
          length = 0;
        }
        auto* window = static_cast<WebWindow*>(self);
        auto* resource = WEBKIT_WEB_RESOURCE(source);
        // An empty body comes as an empty string, its terminating zero counted.
        const bool empty = length == 0 || (length == 1 && data && data.get()[0] == '\0');
        if (!empty || resource != webkit_web_view_get_main_resource(window->view())) {
          return;
        }
        const char* uri = webkit_web_resource_get_uri(resource);
        window->show_fault(Fault::kEmptyError, uri == nullptr ? "" : uri,
                           webkit_uri_response_get_status_code(webkit_web_resource_get_response(resource)));
      },
      this);
}

// Every handler of the engine's signals fails closed: nothing escapes into the engine, a decision that
// fails is a refusal, and a failed load that cannot be decided keeps the page the window shows.
gboolean WebWindow::on_decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self) noexcept {
  try {
    return static_cast<WebWindow*>(self)->decide_policy(decision, type) ? TRUE : FALSE;
  } catch (...) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
}

bool WebWindow::decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      return decide_navigation(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      // Handled, with no window: nothing opens, nothing is handed off, the window stays.
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      observer_.new_window(uri == nullptr ? "" : uri);
      webkit_policy_decision_ignore(decision);
      return true;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      return decide_response(WEBKIT_RESPONSE_POLICY_DECISION(decision));
  }
  return false;
}

void WebWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) noexcept {
  auto* window = static_cast<WebWindow*>(self);
  try {
    if (event == WEBKIT_LOAD_COMMITTED) {
      // A page has come after all: the view of what went wrong before has had its day.
      window->fault_view_->hide();
    } else if (event == WEBKIT_LOAD_FINISHED) {
      const char* uri = webkit_web_view_get_uri(view);
      window->observer_.load_finished(uri == nullptr ? "" : uri);
      window->check_error_answer();
    }
  } catch (...) {
    // The page stays as the engine shows it.
  }
}

// No way on to a page whose certificate the system does not trust.
gboolean WebWindow::on_tls_errors(WebKitWebView* /*view*/, char* uri, GTlsCertificate* /*certificate*/,
                                  GTlsCertificateFlags /*errors*/, gpointer self) noexcept {
  try {
    static_cast<WebWindow*>(self)->fail_load(uri == nullptr ? "" : uri, Fault::kCertificate);
  } catch (...) {
    // Still no way on: the load has failed either way.
  }
  return TRUE;
}

// The page's last picture would stay and answer nothing. Nothing reloads by itself: a page that ends
// its process again shows the view again.
void WebWindow::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                          gpointer self) noexcept {
  const char* uri = webkit_web_view_get_uri(view);
  try {
    static_cast<WebWindow*>(self)->show_fault(
        reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? Fault::kPageOutOfMemory : Fault::kPageCrashed,
        uri == nullptr ? "" : uri, 0);
  } catch (...) {
    // F5 still reloads the page.
  }
}

gboolean WebWindow::on_load_failed(WebKitWebView* /*view*/, WebKitLoadEvent /*event*/, char* uri,
                                   GError* error, gpointer self) noexcept {
  try {
    return static_cast<WebWindow*>(self)->decide_failed_load(uri, error) ? TRUE : FALSE;
  } catch (...) {
    return TRUE;
  }
}

gboolean WebWindow::on_print(WebKitWebView* view, WebKitPrintOperation* /*operation*/,
                             gpointer self) noexcept {
  print_page(view, static_cast<WebWindow*>(self)->window_.get());
  return TRUE;
}

void WebWindow::on_page_print(WebKitUserContentManager* /*content*/, JSCValue* /*message*/,
                              gpointer self) noexcept {
  auto* window = static_cast<WebWindow*>(self);
  print_page(window->view(), window->window_.get());
}

// The window sets no icon of its own, so it takes the context's default icon; without one, the icon
// theme's icon named after the identifier (installed with the program) serves.
void WebWindow::on_realize(GtkWidget* window, gpointer self) noexcept {
  auto* web_window = static_cast<WebWindow*>(self);
  if (!web_window->icon_) {
    return;
  }
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (surface == nullptr || !GDK_IS_TOPLEVEL(surface)) {
    return;
  }
  GList icons{.data = web_window->icon_.get(), .next = nullptr, .prev = nullptr};
  gdk_toplevel_set_icon_list(GDK_TOPLEVEL(surface), &icons);
}

void WebWindow::on_destroy(GtkWidget* /*window*/, gpointer self) noexcept {
  auto* web_window = static_cast<WebWindow*>(self);
  web_window->window_ = {};  // already being destroyed
  // Ends this object; nothing of it is touched after the call.
  web_window->state_.window_closed(web_window->label_);
}

}  // namespace kavri::shell::gtk
