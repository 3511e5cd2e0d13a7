// Hands a task from a worker back to the main thread, where every GTK and WebKit object lives.
#pragma once

#include <glib.h>

#include <functional>
#include <memory>

namespace kavri::shell::gtk {

inline void post_to_main(std::function<void()> task) {
  auto* owned = new std::function<void()>(std::move(task));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      owned, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace kavri::shell::gtk
