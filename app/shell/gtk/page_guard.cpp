// The page guard: runs in every page process of the web engine and stops a main frame's document request
// that the program's decision refuses before it leaves the machine. The window decides a navigation without a
// fetch destination (a link, a script's location change, a form) only at its response, by which time
// the outside server has had the request. The guard decides only: it turns the request into one that
// fails in the engine, and the window hands the original URL off when it sees that failure.
#include "shell/gtk/page_guard.h"

#include <gmodule.h>
#include <webkit/webkit-web-process-extension.h>

#include <memory>
#include <string>
#include <string_view>

#include "url/url.h"

namespace kavri::shell::gtk {
namespace {

using GText = std::unique_ptr<char, decltype(&g_free)>;

// The URI whose request the guard stopped, kept on the page until its URI changes.
constexpr char kStoppedKey[] = "kavri-stopped-uri";

// A stopped request with no original URI behind it.
constexpr char kStoppedUnknown[] = "kavri-stopped:";
static_assert(std::string_view(kStoppedUnknown).starts_with(kStoppedScheme) &&
              std::string_view(kStoppedUnknown).size() == std::string_view(kStoppedScheme).size() + 1);

// A request with a fetch destination (every request to a secure origin) says whether it is the main
// frame's document. Without one (plain http, mailto:, tel:), the main frame's document is the request
// for the page's URI, which follows the main frame's provisional load; a frame that loads that URI is
// judged by the same rule as the main frame's document. A refused load leaves the page's URI where it
// was, though, so a request for a URI the guard has just stopped could be a frame's and is let through:
// the window decides it at its response. A redirect is left to the window too: its navigation decision
// carries the fetch destination and comes before the redirected request is sent.
bool is_main_document(WebKitWebPage* page, WebKitURIRequest* request, std::string_view uri) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  const char* destination =
      headers == nullptr ? nullptr : soup_message_headers_get_one(headers, "Sec-Fetch-Dest");
  if (destination != nullptr) {
    return std::string_view(destination) == "document";
  }
  const char* page_uri = webkit_web_page_get_uri(page);
  const auto* stopped = static_cast<const char*>(g_object_get_data(G_OBJECT(page), kStoppedKey));
  return page_uri != nullptr && uri == page_uri && (stopped == nullptr || uri != stopped);
}

// A decision that fails stops the request: the stopped scheme with no original URI behind it fails in
// the engine, and the window has nothing to hand off.
gboolean on_send_request(WebKitWebPage* page, WebKitURIRequest* request,
                         WebKitURIResponse* redirected_response, gpointer /*data*/) noexcept {
  const char* uri = webkit_uri_request_get_uri(request);
  if (redirected_response != nullptr || uri == nullptr) {
    return FALSE;
  }
  try {
    if (!is_main_document(page, request, uri)) {
      return FALSE;
    }
    // A URI the parser rejects was refused by the window's navigation decision already.
    const auto target = url::parse(uri);
    if (!target || kPageGuardDecision(*target)) {
      return FALSE;
    }
    // Cancelling the request instead would commit an empty document in place of the page.
    g_object_set_data_full(G_OBJECT(page), kStoppedKey, g_strdup(uri), g_free);
    const GText escaped(g_uri_escape_string(uri, nullptr, FALSE), g_free);
    const std::string stopped = std::string(kStoppedScheme) + ":" + escaped.get();
    webkit_uri_request_set_uri(request, stopped.c_str());
  } catch (...) {
    webkit_uri_request_set_uri(request, kStoppedUnknown);
  }
  return FALSE;
}

void on_uri_changed(WebKitWebPage* page, GParamSpec* /*property*/, gpointer /*data*/) noexcept {
  g_object_set_data(G_OBJECT(page), kStoppedKey, nullptr);
}

void on_page_created(WebKitWebProcessExtension* /*extension*/, WebKitWebPage* page,
                     gpointer /*data*/) noexcept {
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
  g_signal_connect(page, "notify::uri", G_CALLBACK(on_uri_changed), nullptr);
}

}  // namespace
}  // namespace kavri::shell::gtk

extern "C" G_MODULE_EXPORT void webkit_web_process_extension_initialize(
    WebKitWebProcessExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(kavri::shell::gtk::on_page_created), nullptr);
}
