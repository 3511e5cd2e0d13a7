// The test build's hooks: the certificate of the local test service is trusted for the hosts it serves,
// and every event becomes one tab-separated line on standard output, flushed at once.
#include "shell/gtk/test_hooks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>

#include "shell/gtk/gobject_ptr.h"

namespace kavri::shell::gtk::test_hooks {
namespace {

// Joins the fields with tabs. The first field must not be empty, as the separator depends on the
// line having content; a later empty field still gets its tab, so the columns keep their places.
void emit(std::initializer_list<std::string_view> fields) {
  std::string line;
  for (const std::string_view field : fields) {
    if (!line.empty()) {
      line += '\t';
    }
    line += field;
  }
  line += '\n';
  // One mutex shared by all calls keeps lines from different threads whole and in turn.
  static std::mutex mutex;
  const std::scoped_lock lock(mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

void network_session_created(WebKitNetworkSession* session) {
  const char* cert_file = std::getenv("KAVRI_TEST_TLS_CERT");
  const char* hosts = std::getenv("KAVRI_TEST_TLS_HOSTS");
  // Both variables are needed; with either one unset, no certificate is allowed for any host.
  if (cert_file == nullptr || hosts == nullptr) {
    return;
  }
  GError* error = nullptr;
  const auto certificate =
      GObjectPtr<GTlsCertificate>::adopt(g_tls_certificate_new_from_file(cert_file, &error));
  if (!certificate) {
    // Goes to standard error, so that standard output carries only event lines.
    std::fprintf(stderr, "kavri-e2e: cannot read %s: %s\n", cert_file, error->message);
    g_error_free(error);
    return;
  }
  const std::string_view list = hosts;
  std::size_t start = 0;
  // For "a,,b" the starts are 0, 2 and 3: "a" is allowed, the empty entry skipped, "b" allowed,
  // and start becomes 5, past the size of 4. A trailing comma leaves start equal to the size,
  // where substr still gives a valid empty string.
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string host(list.substr(start, comma - start));
    if (!host.empty()) {
      webkit_network_session_allow_tls_certificate_for_host(session, certificate.get(), host.c_str());
    }
    start = comma + 1;
  }
}

void load_finished(std::string_view uri) { emit({"load-finished", uri}); }

void main_response(std::string_view uri, unsigned status, std::string_view content_type) {
  // The string from to_string lives until emit returns, so the view of it in the list stays valid.
  emit({"main-response", uri, std::to_string(status), content_type});
}

void navigation(std::string_view uri, bool allowed) {
  emit({"navigation", uri, allowed ? "allow" : "cancel"});
}

void new_window(std::string_view uri) { emit({"new-window", uri}); }

void command(std::string_view key, std::string_view origin, bool refused) {
  // The flag runs opposite to the one in navigation: true here means the command was turned down.
  emit({"command", key, origin, refused ? "refused" : "granted"});
}

}  // namespace kavri::shell::gtk::test_hooks
