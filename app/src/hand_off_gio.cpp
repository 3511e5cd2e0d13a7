// The hand-off on desktops that follow the XDG conventions: GIO's default application for the URI (what
// xdg-open and gio open use).
#include <gio/gio.h>

#include <string>

#include "src/hand_off.h"
#include "src/hand_off_text.h"

namespace kavri {
namespace {

Error take(GError* error) {
  Error failure{error->message};
  g_error_free(error);
  return failure;
}

}  // namespace

Result<void> hand_off_url(const std::string& url) {
  const std::string text = hand_off_text(url);
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(text.c_str(), nullptr, &error)) {
    return take(error);
  }
  return {};
}

}  // namespace kavri
