// The command bridge in WebKitGTK: the page-side entry point in the page's world, a bridge script in an
// isolated world that only the shell can reach, and a script message handler registered for that world
// alone: every message from a page to the shell, its print request too, comes this way. The bridge
// script reads the document's origin itself, so a page cannot pass off another one.
#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <optional>

#include "shell/app_state.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/observer.h"

namespace kavri::shell::gtk {

class Bridge {
 public:
  // A user content manager with the bridge, the user's languages and every facility's script; print
  // shows the print dialog when the page asks for it.
  Bridge(App::State& state, EngineObserver& observer, std::function<void()> print);
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  WebKitUserContentManager* content() const { return content_.get(); }

 private:
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self) noexcept;
  // Takes the page's message and answers it.
  void take(JSCValue* message, WebKitScriptMessageReply* reply);

  App::State& state_;
  EngineObserver& observer_;
  std::function<void()> print_;
  GObjectPtr<WebKitUserContentManager> content_;
  std::optional<SignalConnection> message_signal_;
};

}  // namespace kavri::shell::gtk
