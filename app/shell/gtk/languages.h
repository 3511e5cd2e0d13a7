// The user's languages in the engine: what pages are told (Accept-Language, navigator.languages, the
// default locale of Intl) and what spelling in editable fields checks against.
#pragma once

#include <webkit/webkit.h>

#include <string>
#include <vector>

namespace kavri::shell::gtk {

// The languages of the user's locale settings as tags, in GLib's order (LANGUAGE, LC_ALL, LC_MESSAGES,
// LANG): the one list behind the header, the scripts' list and spelling.
std::vector<std::string> user_language_tags();
// Tells pages those languages in Accept-Language and as Intl's default locale. The engine tells scripts
// only the first in navigator.languages; the window's page scripts give them the rest.
void use_user_languages(WebKitWebContext* context);
// Turns spelling on for those languages, with the dictionaries installed on this machine only. Loading
// them takes the main thread a tenth of a second.
void check_user_spelling(WebKitWebContext* context);

}  // namespace kavri::shell::gtk
