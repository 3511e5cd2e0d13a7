// The user's languages in the engine: what pages are told (Accept-Language, navigator.languages, the
// default locale of Intl) and what spelling in editable fields checks against.
#pragma once

#include <webkit/webkit.h>

namespace kavri::shell::gtk {

// Takes the languages from the user's locale settings, in GLib's order (LANGUAGE, LC_ALL, LC_MESSAGES,
// LANG), and turns spelling on for them, with the dictionaries installed on this machine only.
void use_user_languages(WebKitWebContext* context);

}  // namespace kavri::shell::gtk
