// The request handler of the local asset origin: answers every request from the AssetStore alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "context/asset_store.h"

namespace kavri::assets {

struct Response {
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order they are sent
  std::vector<std::uint8_t> body;
};

// Answers a request for `request_url` (on the local asset origin, in either engine's form) made by a web
// view created on `window_origin`. Never a 404: a missing file falls back to the launcher page, and a
// store that cannot give even that answers 500.
Response handle_asset_request(std::string_view request_url, std::string_view window_origin,
                              const AssetStore& store);

// The asset key that a candidate name is looked up under: "/" + its segments, split at "/" and "\",
// without empty and "." segments (".." stays as it is). Absent for a name that begins with a drive or
// network prefix, which matches no key.
std::optional<std::string> asset_key(std::string_view candidate);

}  // namespace kavri::assets
