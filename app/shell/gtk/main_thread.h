// Hands a task from a worker back to the main thread, where every GTK and WebKit object lives. A task
// deals with its own failures; one that lets a failure out leaves what it owed undone, and ends the
// program.
#pragma once

#include <functional>

#include <glib.h>

#include <memory>

#include "base/fatal.h"

namespace kavri::shell::gtk {

inline void post_to_main(std::function<void()> task) {
  auto* owned = new std::function<void()>(std::move(task));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) noexcept -> gboolean {
        try {
          (*static_cast<std::function<void()>*>(data))();
        } catch (...) {
          fatal("a task handed to the main thread failed");
        }
        return G_SOURCE_REMOVE;
      },
      owned, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace kavri::shell::gtk
