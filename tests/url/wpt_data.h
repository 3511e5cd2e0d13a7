// Reads the URL Standard's conformance data shipped beside the repository.
#pragma once

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace kavri::url::testing {

namespace detail {

inline int surrogate_kind(const std::string& text, std::size_t escape) {
  if (escape + 6 > text.size() || text[escape + 1] != 'u') {
    return 0;
  }
  const unsigned value = std::stoul(text.substr(escape + 2, 4), nullptr, 16);
  return value >= 0xD800 && value <= 0xDBFF ? 1 : value >= 0xDC00 && value <= 0xDFFF ? 2 : 0;
}

// A lone surrogate has no UTF-8 form. The URL API turns one into U+FFFD before parsing, and so does this.
inline std::string replace_lone_surrogates(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    const int kind = surrogate_kind(text, i);
    if (kind == 1 && i + 12 <= text.size() && text[i + 6] == '\\' && surrogate_kind(text, i + 6) == 2) {
      out.append(text, i, 12);
      i += 11;
    } else if (kind != 0) {
      out += "\\uFFFD";
      i += 5;
    } else {
      out.append(text, i, 2);
      ++i;
    }
  }
  return out;
}

}  // namespace detail

inline nlohmann::json load_wpt(const std::string& name) {
  std::ifstream file(std::string(KAVRI_WPT_URL_DIR) + "/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return nlohmann::json::parse(detail::replace_lone_surrogates(text.str()), nullptr,
                               /*allow_exceptions=*/false);
}

}  // namespace kavri::url::testing
