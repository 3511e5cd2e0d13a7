/*
 * Trims WebKit's context menu in place before it is shown, then tells the observer which entries
 * are left. The signal handler runs the trimming and turns an exception into a refusal to show the
 * menu. Entries are matched by their stock action, so their labels and the user's language play no
 * part.
 */
#include "shell/gtk/context_menu.h"

#include <algorithm>
#include <array>
#include <string>

#include "shell/gtk/observer.h"

namespace kavri::shell::gtk {
namespace {

constexpr std::array kLeftOut = {
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,  WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK,   WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT,
};

bool left_out(WebKitContextMenuItem* item) {
  return std::find(kLeftOut.begin(), kLeftOut.end(), webkit_context_menu_item_get_stock_action(item)) !=
         kLeftOut.end();
}

void trim(WebKitContextMenu* menu, EngineObserver& observer) {
  // Removing entries may leave two separators in a row, or one at either end.
  bool after_entry = false;
  // The index stays put after a removal, since the next item moves into its place.
  for (guint i = 0; i < webkit_context_menu_get_n_items(menu);) {
    WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, i);
    const bool separator = webkit_context_menu_item_is_separator(item) != FALSE;
    // A separator stays only right after a kept entry: open link in new window, separator, copy,
    // separator, inspect becomes copy, separator.
    if (left_out(item) || (separator && !after_entry)) {
      webkit_context_menu_remove(menu, item);
      continue;
    }
    after_entry = !separator;
    ++i;
  }
  // The loop cannot tell that a separator will end up last, so that one goes here; the count is
  // tested first because count - 1 would wrap on an empty menu.
  if (const guint count = webkit_context_menu_get_n_items(menu);
      count > 0 &&
      webkit_context_menu_item_is_separator(webkit_context_menu_get_item_at_position(menu, count - 1))) {
    webkit_context_menu_remove(menu, webkit_context_menu_get_item_at_position(menu, count - 1));
  }
  std::string actions;
  auto* kinds = static_cast<GEnumClass*>(g_type_class_ref(WEBKIT_TYPE_CONTEXT_MENU_ACTION));
  for (GList* entry = webkit_context_menu_get_items(menu); entry != nullptr; entry = entry->next) {
    const GEnumValue* kind = g_enum_get_value(
        kinds, webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(entry->data)));
    if (!actions.empty()) {
      actions += ',';
    }
    actions += kind == nullptr ? "?" : kind->value_nick;
  }
  g_type_class_unref(kinds);
  observer.context_menu(actions);
}

}  // namespace

// A menu that could not be trimmed is not shown: it might still offer what is left out.
gboolean trim_context_menu(WebKitWebView* /*view*/, WebKitContextMenu* menu, WebKitHitTestResult* /*hit*/,
                           gpointer observer) noexcept {
  try {
    trim(menu, *static_cast<EngineObserver*>(observer));
  } catch (...) {
    return TRUE;
  }
  // FALSE lets WebKit show the trimmed menu; TRUE above counts as handled and suppresses it.
  return FALSE;
}

}  // namespace kavri::shell::gtk
