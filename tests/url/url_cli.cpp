// Parses URLs for the differential test: each input line is the hex of a URL's UTF-8 text, optionally
// followed by a space and the hex of a base; each output line is "OK " + the serialisation, or "FAIL".
#include <iostream>
#include <optional>
#include <string>

#include "url/url.h"

namespace {

std::string from_hex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return out;
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    const std::size_t space = line.find(' ');
    const std::string input = from_hex(std::string_view(line).substr(0, space));
    std::optional<kavri::url::Url> base;
    bool base_ok = true;
    if (space != std::string::npos) {
      base = kavri::url::parse(from_hex(std::string_view(line).substr(space + 1)));
      base_ok = base.has_value();
    }
    const std::optional<kavri::url::Url> url =
        base_ok ? kavri::url::parse(input, base ? &*base : nullptr) : std::nullopt;
    std::cout << (url ? "OK " + std::string(url->href()) : std::string("FAIL")) << '\n';
  }
}
