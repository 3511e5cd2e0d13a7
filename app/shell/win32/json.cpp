/*
 * Parses JSON text into a JsonValue by recursive descent, and writes text back as a JSON string
 * literal. The parsing methods of Reader share one cursor, at_: each starts at it and leaves it
 * just behind what it has read. A failure is an empty optional that every caller passes on without
 * moving the cursor back, so one error ends the whole parse. document() starts the descent, read()
 * picks the method by the first character, and array() and object() call read() again one level
 * deeper.
 */
#include "shell/win32/json.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>

namespace kavri::shell::win32 {
namespace {

// The outermost value has depth 0, so a value inside 32 arrays is still read and one inside 33 is
// refused.
constexpr int kMaxDepth = 32;

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<JsonValue> document() {
    auto value = read(0);
    skip_space();
    // Only space may follow the value: "1 2" reads 1, stops before the 2 and is refused.
    if (!value || at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  void skip_space() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }
  // Moves the cursor only on a full match. substr clips at the end of the text, so a word cut
  // short there simply does not match.
  bool take(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  std::optional<JsonValue> read(int depth) {
    if (depth > kMaxDepth) return std::nullopt;
    skip_space();
    if (at_ >= text_.size()) return std::nullopt;
    switch (text_[at_]) {
      case 'n':
        return take("null") ? std::optional<JsonValue>(JsonValue{nullptr}) : std::nullopt;
      case 't':
        return take("true") ? std::optional<JsonValue>(JsonValue{true}) : std::nullopt;
      case 'f':
        return take("false") ? std::optional<JsonValue>(JsonValue{false}) : std::nullopt;
      case '"': {
        auto text = string();
        if (!text) return std::nullopt;
        return JsonValue{std::move(*text)};
      }
      case '[':
        return array(depth);
      case '{':
        return object(depth);
      // Whatever starts no other value lands here too, a stray "]" or a letter for instance;
      // number() finds no digits in it and refuses it.
      default:
        return number();
    }
  }

  std::optional<JsonValue> array(int depth) {
    ++at_;
    JsonArray items;
    skip_space();
    // The empty array is settled before the loop, so that a value must follow each comma: in
    // "[1,]" the "]" is read as a value and refused.
    if (take("]")) return JsonValue{std::move(items)};
    for (;;) {
      auto item = read(depth + 1);
      if (!item) return std::nullopt;
      items.push_back(std::move(*item));
      skip_space();
      if (take("]")) return JsonValue{std::move(items)};
      if (!take(",")) return std::nullopt;
    }
  }

  std::optional<JsonValue> object(int depth) {
    ++at_;
    JsonObject members;
    skip_space();
    if (take("}")) return JsonValue{std::move(members)};
    for (;;) {
      skip_space();
      // string() steps over the opening quote without looking at it, so it has to be checked here.
      if (at_ >= text_.size() || text_[at_] != '"') return std::nullopt;
      auto name = string();
      if (!name) return std::nullopt;
      skip_space();
      if (!take(":")) return std::nullopt;
      auto member = read(depth + 1);
      if (!member) return std::nullopt;
      // Of members with the same name the last one wins: {"a":1,"a":2} gives a the value 2.
      members.insert_or_assign(std::move(*name), std::move(*member));
      skip_space();
      if (take("}")) return JsonValue{std::move(members)};
      if (!take(",")) return std::nullopt;
    }
  }

  // Gathers the run of characters a number may hold, then lets from_chars judge it, which must use
  // up the whole run: in "1-2" it stops behind the 1, and the text is refused. The run also keeps
  // out the "inf" and "nan" that from_chars would take. A number too large for a double, such as
  // 1e999, is an error and not infinity.
  std::optional<JsonValue> number() {
    const std::size_t start = at_;
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    while (at_ < text_.size() && std::string_view("0123456789.eE+-").find(text_[at_]) != std::string_view::npos) {
      ++at_;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text_.data() + start, text_.data() + at_, value);
    if (error != std::errc() || end != text_.data() + at_ || start == at_) return std::nullopt;
    return JsonValue{value};
  }

  // Exactly four hex digits, for an unsigned value, so that from_chars takes no sign; "12G4" ends
  // early at the G and is refused.
  std::optional<std::uint32_t> hex4() {
    if (text_.size() - at_ < 4) return std::nullopt;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text_.data() + at_, text_.data() + at_ + 4, value, 16);
    if (error != std::errc() || end != text_.data() + at_ + 4) return std::nullopt;
    at_ += 4;
    return value;
  }

  // Expects a code point up to 0x10FFFF that is no surrogate, which string() sees to. U+20AC takes
  // the three-byte branch and becomes E2 82 AC.
  static void append_utf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  std::optional<std::string> string() {
    ++at_;
    std::string out;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return out;
      // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
      // text would be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return std::nullopt;
      const char escape = text_[at_++];
      switch (escape) {
        case '"': case '\\': case '/': out += escape; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          auto unit = hex4();
          if (!unit) return std::nullopt;
          std::uint32_t code = *unit;
          // A surrogate pair is one character; a lone surrogate becomes U+FFFD.
          if (code >= 0xD800 && code < 0xDC00 && take("\\u")) {
            const auto low = hex4();
            if (!low) return std::nullopt;
            code = (*low >= 0xDC00 && *low < 0xE000) ? 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00) : 0xFFFD;
          } else if (code >= 0xD800 && code < 0xE000) {
            code = 0xFFFD;
          }
          append_utf8(out, code);
          break;
        }
        default:
          return std::nullopt;
      }
    }
    // The text ended before the closing quote.
    return std::nullopt;
  }

  std::string_view text_;
  // Never beyond text_.size(): substr in take() would throw there, and the subtraction in hex4()
  // would wrap around.
  std::size_t at_ = 0;
};

}  // namespace

std::optional<JsonValue> parse_json(std::string_view text) { return Reader(text).document(); }

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          static constexpr char kHex[] = "0123456789abcdef";
          out += "\\u00";
          out += kHex[(c >> 4) & 0xF];
          out += kHex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace kavri::shell::win32
