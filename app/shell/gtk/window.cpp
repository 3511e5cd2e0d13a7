#include "shell/gtk/window.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "base/fatal.h"
#include "shell/gtk/accessible.h"
#include "shell/gtk/features/print.h"
#include "shell/gtk/features/shortcuts.h"
#include "shell/gtk/inner_size.h"

namespace kavri::shell::gtk {
namespace {

// Where a web view keeps the window it belongs to.
constexpr char kWindowKey[] = "kavri-window";

// A notice over the top of the page, until the user closes it: an alert, which a screen reader says at once.
GtkWidget* notice(const std::string& text) {
  GtkWidget* bar = GTK_WIDGET(g_object_new(GTK_TYPE_BOX, "orientation", GTK_ORIENTATION_HORIZONTAL, "spacing",
                                           6, "accessible-role", GTK_ACCESSIBLE_ROLE_ALERT, nullptr));
  gtk_widget_add_css_class(bar, "app-notification");
  gtk_widget_set_halign(bar, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(bar, GTK_ALIGN_START);
  gtk_widget_set_margin_top(bar, 12);
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 80);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_box_append(GTK_BOX(bar), label);
  GtkWidget* close = gtk_button_new_from_icon_name("window-close-symbolic");
  gtk_widget_set_tooltip_text(close, "Close");
  name_for_assistive_technology(close, "Close notice");
  gtk_widget_set_valign(close, GTK_ALIGN_CENTER);
  gtk_widget_add_css_class(close, "flat");
  g_signal_connect_swapped(
      close, "clicked", G_CALLBACK(+[](GtkWidget* shown) noexcept { gtk_widget_set_visible(shown, FALSE); }),
      bar);
  gtk_box_append(GTK_BOX(bar), close);
  gtk_accessible_update_relation(GTK_ACCESSIBLE(bar), GTK_ACCESSIBLE_RELATION_DESCRIBED_BY, label, nullptr,
                                 -1);
  return bar;
}

}  // namespace

Window* Window::of(WebKitWebView* view) {
  return view == nullptr ? nullptr : static_cast<Window*>(g_object_get_data(G_OBJECT(view), kWindowKey));
}

Result<std::unique_ptr<shell::Window>> Window::open(App::State& state, Engine& engine,
                                                    WindowDescription description, StartPage start) {
  auto session = engine.network_session();
  if (!session) {
    return session.error();
  }
  std::unique_ptr<Window> window(
      new Window(state, engine, session.value(), std::move(description), std::move(start.origin)));
  window->web_->start(start.url);
  gtk_window_present(window->window_);
  return std::unique_ptr<shell::Window>(std::move(window));
}

Window::Window(App::State& state, Engine& engine, WebKitNetworkSession* session,
               WindowDescription description, std::string origin)
    : state_(state),
      observer_(engine.observer()),
      label_(description.label),
      web_(std::make_unique<WebView>(state, engine, session, description,
                                     std::move(description.on_navigation), std::move(origin),
                                     [this] { print_page(web_->get(), window_); })) {
  WebKitWebView* view = web_->get();
  // GTK owns the window until it is destroyed; a reference of ours would keep it, and so this object and
  // its web view with the page, alive after the user has closed it.
  window_ = GTK_WINDOW(gtk_application_window_new(engine.application()));
  gtk_window_set_title(window_, description.title.c_str());
  gtk_window_set_icon_name(window_, state.context.config.identity.identifier.c_str());
  if (const auto& icon = state.context.default_window_icon; icon && !icon->pixels.empty()) {
    const auto bytes = RefPtr<GBytes, g_bytes_ref, g_bytes_unref>::adopt(
        g_bytes_new(icon->pixels.data(), icon->pixels.size()));
    icon_ = GObjectPtr<GdkTexture>::adopt(
        gdk_memory_texture_new(static_cast<int>(icon->width), static_cast<int>(icon->height),
                               GDK_MEMORY_R8G8B8A8, bytes.get(), static_cast<gsize>(icon->width) * 4));
  }
  // The find bar above the page, the download notices over its foot.
  find_bar_ = std::make_unique<FindBar>(view, observer_);
  downloads_ = std::make_unique<Downloads>(
      [this](std::string_view uri) { return web_->gate().decide_download(uri); }, observer_);
  FaultView& fault_view = web_->recovery().view();
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_append(GTK_BOX(column), find_bar_->widget());
  gtk_widget_set_vexpand(fault_view.widget(), TRUE);
  gtk_box_append(GTK_BOX(column), fault_view.widget());
  GtkWidget* overlay = gtk_overlay_new();
  gtk_overlay_set_child(GTK_OVERLAY(overlay), column);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), downloads_->notices());
  unresponsive_page_ = std::make_unique<UnresponsivePage>(view, observer_);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), unresponsive_page_->notice());
  // Told once, in the first window: the profile keeps nothing new.
  if (const std::string profile = engine.take_profile_notice(); !profile.empty()) {
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), notice(profile));
    observer_.notice("profile", profile);
  }
  gtk_window_set_child(window_, overlay);
  set_inner_size(window_, overlay, static_cast<int>(description.inner_size.width),
                 static_cast<int>(description.inner_size.height));
  guard_input();
  add_shortcuts(window_, view, *find_bar_, fault_view);
  site_prompt_ = std::make_unique<SitePrompt>(engine.application(), window_, view,
                                              engine.site_decisions_path(), observer_);
  date_field_ = std::make_unique<DateField>(window_, view);
  leave_question_ = std::make_unique<LeaveQuestion>(window_, view, observer_);
  sign_in_ = std::make_unique<SignIn>(window_, view);
  g_object_set_data(G_OBJECT(view), kWindowKey, this);

  g_signal_connect(window_, "realize", G_CALLBACK(on_realize), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
}

Window::~Window() {
  // Signals first: nothing may call back into a window that is half gone.
  if (window_ != nullptr) {
    g_signal_handlers_disconnect_by_data(window_, this);
  }
  date_field_.reset();
  leave_question_.reset();
  sign_in_.reset();
  unresponsive_page_.reset();
  // The engine may keep the view a while longer, for a download that is still running.
  g_object_set_data(G_OBJECT(web_->get()), kWindowKey, nullptr);
  web_.reset();
  if (window_ != nullptr) {
    gtk_window_destroy(window_);
  }
}

// Zoom by Ctrl+wheel and by pinching is the engine's; it never sees those events. A file dragged onto
// the window from outside is taken here, ahead of the web view, and answered as handled, so no page
// receives it and the window never navigates to a file URL. Ctrl+plus and Ctrl+minus are not bound to zoom in
// this engine at all.
void Window::guard_input() {
  GtkWidget* window = GTK_WIDGET(window_);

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

// The window sets no icon of its own, so it takes the context's default icon; without one, the icon
// theme's icon named after the identifier (installed with the program) serves.
void Window::on_realize(GtkWidget* widget, gpointer self) noexcept {
  auto* window = static_cast<Window*>(self);
  if (!window->icon_) {
    return;
  }
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(widget));
  if (surface == nullptr || !GDK_IS_TOPLEVEL(surface)) {
    return;
  }
  GList icons{.data = window->icon_.get(), .next = nullptr, .prev = nullptr};
  gdk_toplevel_set_icon_list(GDK_TOPLEVEL(surface), &icons);
}

void Window::on_destroy(GtkWidget* /*window*/, gpointer self) noexcept {
  auto* window = static_cast<Window*>(self);
  window->window_ = nullptr;  // already being destroyed
  // Ends this object; nothing of it is touched after the call. A window that the program cannot let go
  // would leave it running with no window.
  try {
    window->state_.window_closed(window->label_);
  } catch (...) {
    fatal("cannot close the window");
  }
}

}  // namespace kavri::shell::gtk
