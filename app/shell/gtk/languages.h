// The user's languages in the engine: what pages are told (Accept-Language, navigator.languages, the
// default locale of Intl) and what spelling in editable fields checks against.
#pragma once

#include <webkit/webkit.h>

namespace kavri::shell::gtk {

// Tells pages the languages of the user's locale settings, in GLib's order (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG).
void use_user_languages(WebKitWebContext* context);
// Turns spelling on for those languages, with the dictionaries installed on this machine only. Loading
// them takes the main thread a tenth of a second.
void check_user_spelling(WebKitWebContext* context);

}  // namespace kavri::shell::gtk
