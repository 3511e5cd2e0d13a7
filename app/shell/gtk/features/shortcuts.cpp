#include "shell/gtk/features/shortcuts.h"

#include "shell/gtk/fault_view.h"
#include "shell/gtk/features/find_bar.h"
#include "shell/gtk/features/print.h"

namespace kavri::shell::gtk {
namespace {

struct Targets {
  GtkWindow* window;
  WebKitWebView* view;
  FindBar* find_bar;
  FaultView* fault_view;
};

// While the window shows what went wrong in place of the page, reloading is that view's button.
void reload(const Targets& targets) {
  if (targets.fault_view->shown()) {
    targets.fault_view->retry();
  } else {
    webkit_web_view_reload(targets.view);
  }
}

// Back and forward go through the navigation handler like every other top-level navigation.
void go_back(WebKitWebView* view) {
  if (webkit_web_view_can_go_back(view)) {
    webkit_web_view_go_back(view);
  }
}

void go_forward(WebKitWebView* view) {
  if (webkit_web_view_can_go_forward(view)) {
    webkit_web_view_go_forward(view);
  }
}

using Action = void (*)(const Targets&);

void bind(GtkShortcutController* controller, const Targets* targets, const char* keys, Action action) {
  GtkShortcutAction* callback = gtk_callback_action_new(
      +[](GtkWidget*, GVariant*, gpointer data) noexcept -> gboolean {
        const auto* binding = static_cast<const std::pair<const Targets*, Action>*>(data);
        try {
          binding->second(*binding->first);
        } catch (...) {
          // A command that fails is not carried out; the key is still the window's.
        }
        return TRUE;
      },
      new std::pair<const Targets*, Action>(targets, action),
      +[](gpointer data) { delete static_cast<std::pair<const Targets*, Action>*>(data); });
  gtk_shortcut_controller_add_shortcut(controller,
                                       gtk_shortcut_new(gtk_shortcut_trigger_parse_string(keys), callback));
}

}  // namespace

void add_shortcuts(GtkWindow* window, WebKitWebView* view, FindBar& find_bar, FaultView& fault_view) {
  // One set of targets per window, freed with the controller that uses it.
  auto* targets = new Targets{window, view, &find_bar, &fault_view};
  GtkEventController* keys = gtk_shortcut_controller_new();
  g_object_set_data_full(
      G_OBJECT(keys), "kavri-targets", targets, +[](gpointer data) { delete static_cast<Targets*>(data); });
  // Ahead of the page: these keys are the window's, as in a browser.
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  auto* shortcuts = GTK_SHORTCUT_CONTROLLER(keys);
  bind(shortcuts, targets, "<Control>f", [](const Targets& t) { t.find_bar->open(); });
  bind(shortcuts, targets, "F3", [](const Targets& t) { t.find_bar->step(true); });
  bind(shortcuts, targets, "<Shift>F3", [](const Targets& t) { t.find_bar->step(false); });
  bind(shortcuts, targets, "<Control>p", [](const Targets& t) { print_page(t.view, t.window); });
  bind(shortcuts, targets, "F5|<Control>r", reload);
  bind(shortcuts, targets, "<Control>F5|<Control><Shift>r",
       [](const Targets& t) { webkit_web_view_reload_bypass_cache(t.view); });
  bind(shortcuts, targets, "<Alt>Left", [](const Targets& t) { go_back(t.view); });
  bind(shortcuts, targets, "<Alt>Right", [](const Targets& t) { go_forward(t.view); });
  gtk_widget_add_controller(GTK_WIDGET(window), keys);

  // The mouse's side buttons: 8 is back, 9 forward.
  GtkGesture* side = gtk_gesture_click_new();
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(side), 0);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(side), GTK_PHASE_CAPTURE);
  g_signal_connect(side, "pressed",
                   G_CALLBACK(+[](GtkGestureClick* gesture, int, double, double, gpointer data) noexcept {
                     const guint button = gtk_gesture_single_get_current_button(GTK_GESTURE_SINGLE(gesture));
                     auto* web_view = static_cast<WebKitWebView*>(data);
                     if (button == 8) {
                       go_back(web_view);
                     } else if (button == 9) {
                       go_forward(web_view);
                     } else {
                       gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_DENIED);
                       return;
                     }
                     gtk_gesture_set_state(GTK_GESTURE(gesture), GTK_EVENT_SEQUENCE_CLAIMED);
                   }),
                   view);
  gtk_widget_add_controller(GTK_WIDGET(window), GTK_EVENT_CONTROLLER(side));
}

}  // namespace kavri::shell::gtk
