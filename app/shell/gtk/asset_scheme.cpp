#include "shell/gtk/asset_scheme.h"

#include <string>
#include <utility>

#include "assets/asset_handler.h"
#include "build_settings.h"
#include "shell/asset_answer.h"
#include "shell/gtk/gobject_ptr.h"

namespace kavri::shell::gtk {
namespace {

using SchemeRequest = GObjectPtr<WebKitURISchemeRequest>;

void finish(WebKitURISchemeRequest* request, assets::Response answer) {
  auto* body = new std::vector<std::uint8_t>(std::move(answer.body));
  const auto bytes = RefPtr<GBytes, g_bytes_ref, g_bytes_unref>::adopt(g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); },
      body));
  const auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  const auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) {
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
      webkit_uri_scheme_response_set_content_type(response.get(), value.c_str());
    }
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// A request that cannot be answered fails in the engine; it is never left without an answer.
void fail(WebKitURISchemeRequest* request) noexcept {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "the asset could not be served");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Runs on the main thread: the request's text and its web view's origin are read here, the answer is
// made on a worker, and the request is finished back on the main thread.
void on_asset_request(WebKitURISchemeRequest* request, gpointer data) noexcept {
  try {
    auto* state = static_cast<App::State*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    const auto* origin =
        view == nullptr ? nullptr : static_cast<const char*>(g_object_get_data(G_OBJECT(view), kOriginKey));
    SchemeRequest held = SchemeRequest::retain(request);
    WebKitURISchemeRequest* pending = held.get();
    const AssetStore* store = &state->context.assets;
    shell::Engine* engine = state->engine.get();
    state->workers.post([store, engine, pending, uri = std::string(uri == nullptr ? "" : uri),
                         origin = std::string(origin == nullptr ? settings::kAssetOrigin : origin)] {
      assets::Response answer =
          asset_answer([&] { return assets::handle_asset_request(uri, origin, *store); });
      engine->after_event([pending, answer = std::move(answer)]() mutable {
        const auto request = SchemeRequest::adopt(pending);
        try {
          finish(request.get(), std::move(answer));
        } catch (...) {
          fail(request.get());
        }
      });
    });
    // The worker has the reference now.
    static_cast<void>(held.release());
  } catch (...) {
    fail(request);
  }
}

}  // namespace

void register_asset_scheme(App::State& state, WebKitWebContext* context) {
  const std::string scheme(settings::kAssetScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_asset_request, &state, nullptr);
  // Secure, so that the launcher page may reach the service over https; CORS-enabled, so that the
  // answers' Access-Control-Allow-Origin is what decides who may read them.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace kavri::shell::gtk
