// The page's context menu, without the entries that would go around the navigation allow-list: no
// opening in a new window, and no saving of a linked address, an image or a media file (such a fetch is
// not a navigation, so the allow-list would never see it).
#pragma once

#include <webkit/webkit.h>

namespace kavri::shell::gtk {

// A handler for the web view's "context-menu" signal; its data is the engine's observer.
gboolean trim_context_menu(WebKitWebView* view, WebKitContextMenu* menu, WebKitHitTestResult* hit,
                           gpointer observer) noexcept;

}  // namespace kavri::shell::gtk
