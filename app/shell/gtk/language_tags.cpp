/*
 * Turns POSIX locale names into BCP 47 tags, and those tags into dictionary names and a script for
 * pages. A locale name is cut at its '@', '.' and '_', checked, and rebuilt in tag order:
 * language, script, region, variant. The dictionary names rely on that order, telling the subtags
 * apart by position and length. No state is kept between calls.
 */
#include "shell/gtk/language_tags.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

namespace kavri::shell::gtk {
namespace {

// Empty text fails here, though std::all_of alone would pass it.
bool all_of(std::string_view text, bool (*test)(char)) {
  return !text.empty() && std::all_of(text.begin(), text.end(), test);
}

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_alpha(c) || is_digit(c); }

// Maps A to Z only, so the result does not change with the process's C locale, as tolower's may.
std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return out;
}

std::string upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return out;
}

// The script that a locale's modifier names, where it names one; else a variant, or nothing ("euro"
// names a currency, not a way of writing).
std::pair<std::string, std::string> script_or_variant(std::string_view modifier) {
  const std::string name = lower(modifier);
  if (name == "latin") {
    return {"Latn", ""};
  }
  if (name == "cyrillic") {
    return {"Cyrl", ""};
  }
  if (name == "devanagari") {
    return {"Deva", ""};
  }
  // A variant subtag has five to eight letters or digits: "valencia" passes, "euro" is too short
  // and falls away.
  if (name.size() >= 5 && name.size() <= 8 && all_of(name, is_alnum)) {
    return {"", name};
  }
  return {"", ""};
}

// language[_territory][.codeset][@modifier] as a tag; nothing for C, POSIX and what is no locale name.
std::optional<std::string> tag_of(std::string_view name) {
  // The modifier goes first, then the codeset, so that neither ends up in the territory.
  // "sr_RS.UTF-8@latin" leaves "sr", "RS" and "latin", which become "sr-Latn-RS".
  std::string_view modifier;
  if (const auto at = name.find('@'); at != std::string_view::npos) {
    modifier = name.substr(at + 1);
    name = name.substr(0, at);
  }
  name = name.substr(0, name.find('.'));
  std::string_view territory;
  if (const auto underscore = name.find('_'); underscore != std::string_view::npos) {
    territory = name.substr(underscore + 1);
    name = name.substr(0, underscore);
  }
  // ISO 639 codes: two or three letters. "C" and "POSIX" are not.
  if (name.size() < 2 || name.size() > 3 || !all_of(name, is_alpha)) {
    return std::nullopt;
  }
  std::string tag = lower(name);
  const auto [script, variant] = script_or_variant(modifier);
  if (!script.empty()) {
    tag += '-' + script;
  }
  if (!territory.empty()) {
    // A territory that is neither two letters nor three digits rejects the whole name; an empty
    // one, as in "de_", is merely left out.
    const bool region = (territory.size() == 2 && all_of(territory, is_alpha)) ||
                        (territory.size() == 3 && all_of(territory, is_digit));
    if (!region) {
      return std::nullopt;
    }
    tag += '-' + upper(territory);
  }
  if (!variant.empty()) {
    tag += '-' + variant;
  }
  return tag;
}

// The getter is an object literal's, so that it is named "get languages" as a browser's own is.
constexpr std::string_view kLanguagesBefore = R"js((() => {
  const languages = Object.freeze()js";
constexpr std::string_view kLanguagesAfter = R"js();
  const { get } = Object.getOwnPropertyDescriptor({ get languages() { return languages; } }, "languages");
  Object.defineProperty(Navigator.prototype, "languages", { get, enumerable: true, configurable: true });
})();)js";

}  // namespace

std::vector<std::string> language_tags(std::span<const std::string_view> locale_names) {
  std::vector<std::string> tags;
  for (const std::string_view name : locale_names) {
    auto tag = tag_of(name);
    // Different names can give one tag, as "de_AT.UTF-8" and "de_AT" do; the first keeps its
    // place, and so its rank.
    if (tag && std::find(tags.begin(), tags.end(), *tag) == tags.end()) {
      tags.push_back(std::move(*tag));
    }
  }
  if (tags.empty()) {
    tags.emplace_back(kDefaultLanguage);
  }
  return tags;
}

std::vector<std::string> dictionary_names(std::span<const std::string> tags) {
  std::vector<std::string> names;
  for (const std::string& tag : tags) {
    std::string name;
    std::size_t start = 0;
    // The last subtag has no '-' after it, so its end is clamped to the tag's size, and start then
    // passes the size and ends the loop. "sr-Latn-RS" gives "sr", skips "Latn" by its length, and
    // adds "_RS".
    while (start <= tag.size()) {
      const std::size_t end = std::min(tag.find('-', start), tag.size());
      const std::string_view subtag = std::string_view(tag).substr(start, end - start);
      if (start == 0) {
        name = subtag;
      } else if (subtag.size() == 2 || (subtag.size() == 3 && all_of(subtag, is_digit))) {
        name += '_' + std::string(subtag);
      }
      start = end + 1;
    }
    // Dropping scripts and variants can make names equal: "sr-Latn-RS" and "sr-RS" are both
    // "sr_RS".
    if (std::find(names.begin(), names.end(), name) == names.end()) {
      names.push_back(std::move(name));
    }
  }
  return names;
}

std::string languages_script(std::span<const std::string> tags) {
  // A JSON array is also a JavaScript expression, so it goes unquoted between the parentheses of
  // Object.freeze(). Invalid UTF-8 is replaced, where dump would throw by default.
  const std::string list = nlohmann::json(std::vector<std::string>(tags.begin(), tags.end()))
                               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string script;
  script.reserve(kLanguagesBefore.size() + list.size() + kLanguagesAfter.size());
  script.append(kLanguagesBefore).append(list).append(kLanguagesAfter);
  return script;
}

}  // namespace kavri::shell::gtk
