// What the user decided, per site, about the page features that need their consent (notifications,
// location, camera, microphone): kept as text in the profile, one decision a line.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavri::shell::gtk {

class SiteDecisions {
 public:
  // Reads lines of "origin<TAB>kind<TAB>allow|block"; a line that is not one of those is left out.
  static SiteDecisions parse(std::string_view text);
  std::string serialise() const;

  // The decision kept for kind on origin, if there is one.
  std::optional<bool> decision(std::string_view origin, std::string_view kind) const;
  void decide(std::string_view origin, std::string_view kind, bool allowed);
  // The origins that kind is allowed (or blocked) for.
  std::vector<std::string> origins(std::string_view kind, bool allowed) const;

 private:
  std::map<std::pair<std::string, std::string>, bool, std::less<>> decisions_;
};

}  // namespace kavri::shell::gtk
