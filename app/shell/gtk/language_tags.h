// The languages that pages are told and that spelling checks: the user's locale settings as BCP 47
// tags. A POSIX locale name is no language tag ("C" makes pages' Intl functions throw), so each is
// rewritten, and the names that stand for no language give way to a default.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kavri::shell::gtk {

// The tag for pages when the locale names no language (C, POSIX, nothing set).
inline constexpr char kDefaultLanguage[] = "en-US";

// Tags for locale names ("de_AT.UTF-8", "sr_RS@latin"), most wanted first, in their order and without
// repeats; names that are no language are left out. Never empty.
std::vector<std::string> language_tags(std::span<const std::string_view> locale_names);

// The dictionary names of tags, as spelling libraries name them: "de-AT" is "de_AT". A script or
// variant has no dictionary of its own, so it falls away.
std::vector<std::string> dictionary_names(std::span<const std::string> tags);

// A document-start script that tells a document's scripts all of tags as navigator.languages, for an
// engine that tells them only the first: one frozen array, the same object on every read, as browsers
// give it. navigator.language stays the engine's.
std::string languages_script(std::span<const std::string> tags);

}  // namespace kavri::shell::gtk
