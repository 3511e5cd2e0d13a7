/*
 * Reads the user's locale names from GLib, has them rewritten as tags, and sets these on a WebKit
 * context as preferred languages or, turned into dictionary names, for spelling.
 */
#include "shell/gtk/languages.h"

#include <string>
#include <string_view>
#include <vector>

#include "shell/gtk/language_tags.h"

namespace kavri::shell::gtk {
namespace {

// The pointers borrow from texts, which must outlive the list unchanged; the closing null marks
// the end for C callers.
std::vector<const char*> null_terminated(const std::vector<std::string>& texts) {
  std::vector<const char*> list;
  list.reserve(texts.size() + 1);
  for (const std::string& text : texts) {
    list.push_back(text.c_str());
  }
  list.push_back(nullptr);
  return list;
}

}  // namespace

std::vector<std::string> user_language_tags() {
  std::vector<std::string_view> names;
  for (const char* const* name = g_get_language_names(); *name != nullptr; ++name) {
    names.emplace_back(*name);
  }
  return language_tags(names);
}

void use_user_languages(WebKitWebContext* context) {
  // Both temporaries live until the full expression ends, so the pointers hold throughout the
  // call.
  webkit_web_context_set_preferred_languages(context, null_terminated(user_language_tags()).data());
}

void check_user_spelling(WebKitWebContext* context) {
  // The engine checks spelling through the desktop's local dictionaries: no word leaves the machine.
  webkit_web_context_set_spell_checking_languages(
      context, null_terminated(dictionary_names(user_language_tags())).data());
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

}  // namespace kavri::shell::gtk
