/*
 * Maps a request URL to one built-in file and wraps that file in a response. The URL is cut at its
 * query or fragment, reduced to its path and decoded to a name; up to four candidate names are
 * then turned into keys and tried in the store in order. The first one the store yields is
 * answered with 200 and a content type judged from its bytes and the requested name. When none is
 * found the answer is a 500. Nothing is kept between requests.
 */
#include "assets/asset_handler.h"

#include <array>

#include "mime/sniff.h"
#include "url/percent_encode.h"
#include "url/utf8.h"

namespace kavri::assets {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// What follows "scheme://authority": the path, from its "/" on. A text without an authority is taken to
// be the path itself.
std::string_view path_of(std::string_view url) {
  const std::size_t authority = url.find("://");
  if (authority == std::string_view::npos) {
    return url;
  }
  const std::size_t path = url.find('/', authority + 3);
  return path == std::string_view::npos ? std::string_view{} : url.substr(path);
}

// Percent-decodes, then reads the bytes as UTF-8 with U+FFFD for every invalid sequence.
std::string decode_name(std::string_view path) {
  std::string bytes;
  bytes.reserve(path.size());
  url::percent_decode(path, bytes);
  std::string name;
  url::append_replacing_invalid_utf8(bytes, name);
  return name;
}

std::string_view content_type_for_name(std::string_view name) {
  struct Extension {
    std::string_view piece;
    std::string_view type;
  };
  static constexpr std::array<Extension, 16> kTypes = {{
      {"bin", "application/octet-stream"},
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
  }};
  const std::size_t dot = name.rfind('.');
  // A name without a dot is compared whole, so "css" counts as a style sheet. The comparison is
  // exact and case-sensitive: "a.JS" finds no entry and gets the text/html default.
  const std::string_view piece = dot == std::string_view::npos ? name : name.substr(dot + 1);
  for (const Extension& e : kTypes) {
    if (e.piece == piece) {
      return e.type;
    }
  }
  return "text/html";
}

std::string_view content_type(std::string_view name, std::span<const std::uint8_t> body) {
  // SVG names skip the sniffer and take their type from the table.
  if (!name.ends_with(".svg")) {
    // "text/plain" and "application/octet-stream" are the sniffer's answers when no signature matched;
    // then the name says more than the bytes.
    if (const std::string_view sniffed = mime::sniff(body);
        sniffed != "text/plain" && sniffed != "application/octet-stream") {
      return sniffed;
    }
  }
  return content_type_for_name(name);
}

// Pages are UTF-8 text: every invalid sequence becomes U+FFFD. Valid pages, the usual case, stay as they are.
std::vector<std::uint8_t> as_utf8_text(std::vector<std::uint8_t> bytes) {
  const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (url::is_valid_utf8(view)) {
    return bytes;
  }
  std::string text;
  text.reserve(bytes.size());
  url::append_replacing_invalid_utf8(view, text);
  return {text.begin(), text.end()};
}

// Success and failure both carry the allowed-origin header, so a page of the requesting window can
// read either answer.
Response respond(int status, std::string_view window_origin, std::string_view type,
                 std::vector<std::uint8_t> body) {
  return {.status = status,
          .headers = {{"Access-Control-Allow-Origin", std::string(window_origin)},
                      {"Content-Type", std::string(type)}},
          .body = std::move(body)};
}

}  // namespace

std::optional<std::string> asset_key(std::string_view candidate) {
  // Only the first two characters are examined, so "c:x" is turned away as well as "c:/x".
  const bool drive = candidate.size() >= 2 && is_ascii_alpha(candidate[0]) && candidate[1] == ':';
  const bool network = candidate.size() >= 2 && is_separator(candidate[0]) && is_separator(candidate[1]);
  if (drive || network) {
    return std::nullopt;
  }
  std::string key;
  // The key is at most one character longer than the candidate: "a/b" gains a leading "/".
  key.reserve(candidate.size() + 1);
  while (!candidate.empty()) {
    std::size_t end = 0;
    while (end < candidate.size() && !is_separator(candidate[end])) {
      ++end;
    }
    const std::string_view segment = candidate.substr(0, end);
    if (!segment.empty() && segment != ".") {
      key.push_back('/');
      key.append(segment);
    }
    // Drops the segment and the separator after it; the last segment has no separator to drop.
    // "a//./b\c" becomes "/a/b/c".
    candidate.remove_prefix(end == candidate.size() ? end : end + 1);
  }
  return key.empty() ? std::string("/") : key;
}

Response handle_asset_request(std::string_view request_url, std::string_view window_origin,
                              const AssetStore& store) {
  // The cut comes before decoding, so an escaped "%3F" stays in the path instead of starting a
  // query. Without "?" or "#" the whole URL is kept.
  std::string_view path = path_of(request_url.substr(0, request_url.find_first_of("?#")));
  // One trailing slash goes, so "/docs/" is looked up just like "/docs".
  if (path.ends_with('/')) {
    path.remove_suffix(1);
  }
  std::string name = decode_name(path);
  if (name.empty()) {
    name = "index.html";
  } else if (name.starts_with('/')) {
    name.erase(0, 1);
  }

  // The order is the precedence: "docs" tries "/docs", "/docs.html", "/docs/index.html" and last
  // "/index.html".
  for (const std::string& candidate :
       {name, name + ".html", name + "/index.html", std::string("index.html")}) {
    const std::optional<std::string> key = asset_key(candidate);
    if (!key) {
      // A name with a drive prefix has no key in its first three forms, but the loop still reaches
      // the launcher page.
      continue;
    }
    std::optional<std::vector<std::uint8_t>> bytes = store.get(*key);
    if (!bytes) {
      continue;
    }
    // No content-security policy is configured, so pages are served as decoded, unchanged.
    std::vector<std::uint8_t> body =
        key->ends_with(".html") ? as_utf8_text(std::move(*bytes)) : std::move(*bytes);
    const std::string_view type = content_type(name, body);
    return respond(200, window_origin, type, std::move(body));
  }
  const std::string message = "asset not found: " + name;
  return respond(500, window_origin, "text/plain", {message.begin(), message.end()});
}

}  // namespace kavri::assets
