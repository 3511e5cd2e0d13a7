/*
 * Converts between the profile's text and a map from origin and kind to a yes or no. Both parse
 * and callers at run time store through decide, which drops fields that are empty or hold a tab or
 * line break. That is why serialise can write the fields without escaping and parse can read them
 * back. The map is ordered, so the same decisions give the same text.
 */
#include "shell/gtk/site_decisions.h"

#include <algorithm>

namespace kavri::shell::gtk {
namespace {

// Origins and kinds are written by the shell, from the engine's origins; nothing in them may break a
// line into fields.
bool plain(std::string_view field) {
  return !field.empty() && field.find_first_of("\t\r\n") == std::string_view::npos;
}

}  // namespace

SiteDecisions SiteDecisions::parse(std::string_view text) {
  SiteDecisions store;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    // A last line without a newline has end equal to the size; the clamp keeps remove_prefix
    // within the text.
    text.remove_prefix(std::min(end + 1, text.size()));
    const std::size_t first = line.find('\t');
    // With no first tab, npos is passed on, since npos + 1 would wrap to 0 and search from the
    // start.
    const std::size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
    if (second == std::string_view::npos) {
      continue;
    }
    const std::string_view origin = line.substr(0, first);
    // For "a", tab, "camera", tab, "allow", first is 1 and second is 8, so the kind is the 6
    // characters from index 2.
    const std::string_view kind = line.substr(first + 1, second - first - 1);
    // Takes all that follows the second tab, so an extra field or a trailing carriage return fails
    // the comparison below and drops the line.
    const std::string_view value = line.substr(second + 1);
    if (plain(origin) && plain(kind) && (value == "allow" || value == "block")) {
      // When an origin and kind appear twice, the later line wins.
      store.decide(origin, kind, value == "allow");
    }
  }
  return store;
}

std::string SiteDecisions::serialise() const {
  std::string text;
  for (const auto& [key, allowed] : decisions_) {
    text += key.first + '\t' + key.second + '\t' + (allowed ? "allow" : "block") + '\n';
  }
  return text;
}

std::optional<bool> SiteDecisions::decision(std::string_view origin, std::string_view kind) const {
  const auto found = decisions_.find(std::pair<std::string, std::string>(origin, kind));
  if (found == decisions_.end()) {
    // No decision is kept apart from a stored false, which means blocked.
    return std::nullopt;
  }
  return found->second;
}

void SiteDecisions::decide(std::string_view origin, std::string_view kind, bool allowed) {
  if (plain(origin) && plain(kind)) {
    decisions_[{std::string(origin), std::string(kind)}] = allowed;
  }
}

// Each origin appears at most once, in sorted order, because the map holds one entry per origin
// and kind.
std::vector<std::string> SiteDecisions::origins(std::string_view kind, bool allowed) const {
  std::vector<std::string> found;
  for (const auto& [key, value] : decisions_) {
    if (key.second == kind && value == allowed) {
      found.push_back(key.first);
    }
  }
  return found;
}

}  // namespace kavri::shell::gtk
