#include "shell/gtk/recovery.h"

#include "url/url.h"

namespace kavri::shell::gtk {
namespace {

using GText = std::unique_ptr<char, GFreeDeleter>;

}  // namespace

// The engine passes the network library's own errors through, in GIO's domains; its own domain says
// only that the transport failed.
Fault fault_of(const GError* error) {
  if (error == nullptr) {
    return Fault::kOther;
  }
  if (error->domain == G_RESOLVER_ERROR) {
    return error->code == G_RESOLVER_ERROR_INTERNAL ? Fault::kOther : Fault::kNotFound;
  }
  if (error->domain == G_TLS_ERROR) {
    return error->code == G_TLS_ERROR_BAD_CERTIFICATE ? Fault::kCertificate : Fault::kCutOff;
  }
  if (error->domain != G_IO_ERROR) {
    return Fault::kOther;
  }
  switch (error->code) {
    case G_IO_ERROR_CONNECTION_REFUSED:
      return Fault::kRefused;
    case G_IO_ERROR_TIMED_OUT:
      return Fault::kTimedOut;
    case G_IO_ERROR_CONNECTION_CLOSED:  // also the broken pipe
    case G_IO_ERROR_PARTIAL_INPUT:
    case G_IO_ERROR_NOT_CONNECTED:
      return Fault::kCutOff;
    default:
      return Fault::kOther;
  }
}

Recovery::Recovery(WebKitWebView* view, EngineObserver& observer)
    : web_view_(view),
      view_(std::make_unique<FaultView>(
          GTK_WIDGET(view),
          [this] {
            if (fault_reloads_) {
              webkit_web_view_reload(web_view_);
            } else {
              webkit_web_view_load_uri(web_view_, fault_uri_.c_str());
            }
          },
          observer)) {
  signals_.emplace_back(view, "load-changed", G_CALLBACK(on_load_changed), this);
  signals_.emplace_back(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
}

Recovery::~Recovery() {
  // Signals first: nothing may call back into a watcher that is half gone.
  signals_.clear();
  if (body_check_) {
    g_cancellable_cancel(body_check_.get());
  }
}

// An allowed page that did not come shows the fault view, never the engine's bare error text.
void Recovery::load_failed(std::string_view uri, const GError* error) { show(fault_of(error), uri, 0); }

void Recovery::certificate_failed(std::string_view uri) { show(Fault::kCertificate, uri, 0); }

void Recovery::show(Fault fault, std::string_view uri, unsigned status) {
  const auto target = url::parse(uri);
  fault_uri_ = uri;
  fault_reloads_ = fault == Fault::kPageCrashed || fault == Fault::kPageOutOfMemory;
  view_->show(fault, describe(fault, target ? target->host() : std::string_view(), status));
}

void Recovery::check_error_answer() {
  WebKitWebResource* resource = webkit_web_view_get_main_resource(web_view_);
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
        auto* recovery = static_cast<Recovery*>(self);
        auto* resource = WEBKIT_WEB_RESOURCE(source);
        // An empty body comes as an empty string, its terminating zero counted.
        const bool empty = length == 0 || (length == 1 && data && data.get()[0] == '\0');
        if (!empty || resource != webkit_web_view_get_main_resource(recovery->web_view_)) {
          return;
        }
        const char* uri = webkit_web_resource_get_uri(resource);
        try {
          recovery->show(Fault::kEmptyError, uri == nullptr ? "" : uri,
                         webkit_uri_response_get_status_code(webkit_web_resource_get_response(resource)));
        } catch (...) {
          // The page stays as the service sent it.
        }
      },
      this);
}

// A page has come after all: the view of what went wrong before has had its day. One that has loaded
// may be an error answer with nothing to show.
void Recovery::on_load_changed(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer self) noexcept {
  auto* recovery = static_cast<Recovery*>(self);
  try {
    if (event == WEBKIT_LOAD_COMMITTED) {
      recovery->view_->hide();
    } else if (event == WEBKIT_LOAD_FINISHED) {
      recovery->check_error_answer();
    }
  } catch (...) {
    // The page stays as the engine shows it.
  }
}

// The page's last picture would stay and answer nothing. Nothing reloads by itself: a page that ends
// its process again shows the fault again.
void Recovery::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                         gpointer self) noexcept {
  const char* uri = webkit_web_view_get_uri(view);
  try {
    static_cast<Recovery*>(self)->show(
        reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? Fault::kPageOutOfMemory : Fault::kPageCrashed,
        uri == nullptr ? "" : uri, 0);
  } catch (...) {
    // F5 still reloads the page.
  }
}

}  // namespace kavri::shell::gtk
