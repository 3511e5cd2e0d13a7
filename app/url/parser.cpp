// The basic URL parser: one pass over the input that writes the serialisation as it goes, so that the
// record is its own serialisation plus offsets.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include "url/host.h"
#include "url/percent_encode.h"
#include "url/url.h"
#include "url/utf8.h"

namespace kavri::url {
namespace {

// The basic URL parser's states, named as the URL Standard names them
// (https://url.spec.whatwg.org/#concept-basic-url-parser); each case of Parser::run opens with its link,
// and the numbered comments are the steps of that state.
enum class State : std::uint8_t {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kPathOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

constexpr int kEof = -1;

constexpr bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }
constexpr char to_lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); }

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") {
    return 80;
  }
  if (scheme == "https" || scheme == "wss") {
    return 443;
  }
  if (scheme == "ftp") {
    return 21;
  }
  return std::nullopt;
}

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

bool is_windows_drive_letter(std::string_view text) {
  return text.size() == 2 && is_alpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view text) {
  return text.size() == 2 && is_alpha(text[0]) && text[1] == ':';
}

bool starts_with_windows_drive_letter(std::string_view text) {
  if (text.size() < 2 || !is_windows_drive_letter(text.substr(0, 2))) {
    return false;
  }
  return text.size() == 2 || text[2] == '/' || text[2] == '\\' || text[2] == '?' || text[2] == '#';
}

bool is_single_dot_segment(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }

bool is_double_dot_segment(std::string_view s) {
  if (s.size() == 2) {
    return s == "..";
  }
  if (s.size() == 4) {
    return s == ".%2e" || s == ".%2E" || s == "%2e." || s == "%2E.";
  }
  if (s.size() == 6) {
    return (s[0] == '%' && s[1] == '2' && (s[2] == 'e' || s[2] == 'E') && s[3] == '%' && s[4] == '2' &&
            (s[5] == 'e' || s[5] == 'E'));
  }
  return false;
}

// Invalid UTF-8 becomes U+FFFD; then leading and trailing C0 controls and spaces go, and tabs and newlines
// anywhere. Copies only when the text has a tab, a newline or invalid UTF-8.
std::string_view clean_input(std::string_view input, std::string& storage) {
  const auto is_tab_or_newline = [](char c) { return c == '\t' || c == '\n' || c == '\r'; };
  const bool tab_or_newline = input.find('\t') != std::string_view::npos ||
                              input.find('\n') != std::string_view::npos ||
                              input.find('\r') != std::string_view::npos;
  std::string decoded;
  if (!is_ascii(input) && !is_valid_utf8(input)) {
    append_replacing_invalid_utf8(input, decoded);
    input = decoded;
  }
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) {
    input.remove_prefix(1);
  }
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) {
    input.remove_suffix(1);
  }
  if (!tab_or_newline) {
    if (decoded.empty()) {
      return input;
    }
    storage.assign(input);
    return storage;
  }
  storage.reserve(input.size());
  std::remove_copy_if(input.begin(), input.end(), std::back_inserter(storage), is_tab_or_newline);
  return storage;
}

}  // namespace

class Parser {
 public:
  Parser(std::string_view input, const Url* base) : in_(input), base_(base) {}

  std::optional<Url> run();

 private:
  using Offset = std::uint32_t;

  int at(std::ptrdiff_t i) const {
    return i >= 0 && static_cast<std::size_t>(i) < in_.size() ? static_cast<unsigned char>(in_[i]) : kEof;
  }
  std::string_view remaining() const {
    const auto next = static_cast<std::size_t>(pointer_ + 1);
    return next < in_.size() ? in_.substr(next) : std::string_view();
  }
  std::string_view rest_from_pointer() const {
    const auto here = static_cast<std::size_t>(pointer_);
    return here < in_.size() ? in_.substr(here) : std::string_view();
  }
  Offset size() const { return static_cast<Offset>(out_.size()); }
  std::string_view buffer() const {
    return in_.substr(buffer_start_, static_cast<std::size_t>(pointer_) - buffer_start_);
  }
  void start_buffer() { buffer_start_ = static_cast<std::size_t>(pointer_) + 1; }
  // Moves the pointer on to just before the next code point that is_stop holds for, or to the last one:
  // the code points passed over would each do nothing but join the buffer.
  template <class IsStop>
  void skip_until(IsStop is_stop) {
    auto next = static_cast<std::size_t>(pointer_) + 1;
    while (next < in_.size() && !is_stop(in_[next])) {
      ++next;
    }
    pointer_ = static_cast<std::ptrdiff_t>(next) - 1;
  }

  void set_scheme_end();
  void write_authority_start();
  bool write_host(std::string_view input);
  void write_credentials_and_host(std::string_view host_text);
  void copy_authority_from_base();
  void copy_path_from_base();
  void copy_query_from_base();
  void start_path();
  void shorten_path();
  void open_segment();
  void close_segment(int c);
  void start_query();
  void start_fragment();
  template <class IsEnd>
  void append_run(EncodeSet set, IsEnd is_end);
  std::optional<Url> finish();

  std::string_view in_;
  const Url* base_;
  Url url_;
  std::string& out_ = url_.href_;
  std::ptrdiff_t pointer_ = 0;
  State state_ = State::kSchemeStart;

  // The authority: credentials wait here until the host is known; host-like buffers are ranges of the
  // input, starting at buffer_start_ and ending just before the pointer.
  std::size_t buffer_start_ = 0;
  std::string username_, password_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  std::uint32_t port_value_ = 0;
  bool port_has_digits_ = false;
  bool path_started_ = false;
  // The path segment being read is out_[segment_start_, end), just after its "/".
  bool segment_open_ = false;
  Offset segment_start_ = 0;
};

void Parser::set_scheme_end() {
  url_.scheme_end_ = size();
  url_.special_ = is_special_scheme(out_);
  out_ += ':';
  // Without an authority, credentials and host are empty ranges just after the ":".
  const Offset after = size();
  url_.username_start_ = url_.username_end_ = url_.password_start_ = url_.password_end_ = after;
  url_.host_start_ = url_.host_end_ = after;
}

void Parser::write_authority_start() {
  out_ += "//";
  const Offset after = size();
  url_.username_start_ = url_.username_end_ = url_.password_start_ = url_.password_end_ = after;
  url_.host_start_ = url_.host_end_ = after;
  url_.host_kind_ = HostKind::kEmpty;
}

void Parser::write_credentials_and_host(std::string_view host_text) {
  url_.username_start_ = size();
  out_ += username_;
  url_.username_end_ = size();
  url_.password_start_ = url_.password_end_ = size();
  if (!password_.empty()) {
    out_ += ':';
    url_.password_start_ = size();
    out_ += password_;
    url_.password_end_ = size();
  }
  if (!username_.empty() || !password_.empty()) {
    out_ += '@';
  }
  url_.host_start_ = size();
  out_ += host_text;
  url_.host_end_ = size();
}

// Host parsing appends straight after the credentials; credentials are rare, so they move the host along
// only when present.
bool Parser::write_host(std::string_view input) {
  const Offset host_start = size();
  const std::optional<HostKind> kind = parse_host(input, !url_.special_, out_);
  if (!kind) {
    return false;
  }
  url_.host_kind_ = *kind;
  if (username_.empty() && password_.empty()) {
    url_.host_start_ = host_start;
    url_.host_end_ = size();
    return true;
  }
  const std::string host_text = out_.substr(host_start);
  out_.resize(host_start);
  write_credentials_and_host(host_text);
  return true;
}

// The relative states take the base's credentials, host and port: the scheme is the same, so the text and
// its offsets are the same too.
void Parser::copy_authority_from_base() {
  // Only the relative and file states call this, and they are entered with a base only.
  if (base_->host_kind_ == HostKind::kNone) {  // NOLINT(clang-analyzer-core.NullDereference)
    return;
  }
  out_.append(base_->href_, size(), base_->path_start_ - size());
  url_.username_start_ = base_->username_start_;
  url_.username_end_ = base_->username_end_;
  url_.password_start_ = base_->password_start_;
  url_.password_end_ = base_->password_end_;
  url_.host_start_ = base_->host_start_;
  url_.host_end_ = base_->host_end_;
  url_.host_kind_ = base_->host_kind_;
  url_.port_ = base_->port_;
}

void Parser::copy_path_from_base() {
  start_path();
  out_ += base_->path();
}

void Parser::copy_query_from_base() {
  if (const std::optional<std::string_view> query = base_->query()) {
    out_ += '?';
    url_.query_start_ = size();
    out_ += *query;
  }
}

void Parser::start_path() {
  if (!path_started_) {
    path_started_ = true;
    url_.path_start_ = size();
  }
}

void Parser::shorten_path() {
  // 1.-3. A file URL's lone drive letter stays.
  const std::string_view path = std::string_view(out_).substr(url_.path_start_);
  if (url_.scheme() == "file" && path.size() == 3 && is_normalized_windows_drive_letter(path.substr(1))) {
    return;
  }
  // 4.
  const std::size_t slash = path.rfind('/');
  if (slash != std::string_view::npos) {
    out_.resize(url_.path_start_ + slash);
  }
}

void Parser::open_segment() {
  if (!segment_open_) {
    start_path();
    out_ += '/';
    segment_start_ = size();
    segment_open_ = true;
  }
}

// Path state, step 1: the segment read so far is appended, or acts as "." or "..".
void Parser::close_segment(int c) {
  const std::string_view segment = std::string_view(out_).substr(segment_start_);
  const bool slash = c == '/' || (url_.special_ && c == '\\');
  segment_open_ = false;
  if (is_double_dot_segment(segment)) {
    // 1.2.
    out_.resize(segment_start_ - 1);
    shorten_path();
    if (!slash) {
      out_ += '/';
    }
  } else if (is_single_dot_segment(segment)) {
    // 1.3.
    out_.resize(segment_start_ - 1);
    if (!slash) {
      out_ += '/';
    }
  } else if (url_.scheme() == "file" && segment_start_ == url_.path_start_ + 1 &&
             is_windows_drive_letter(segment)) {
    // 1.4.1.
    out_[segment_start_ + 1] = ':';
  }
}

void Parser::start_query() {
  start_path();
  out_ += '?';
  url_.query_start_ = size();
  state_ = State::kQuery;
}

void Parser::start_fragment() {
  start_path();
  out_ += '#';
  url_.fragment_start_ = size();
  state_ = State::kFragment;
}

// Appends the code points from the pointer up to the next one that ends the part, encoding those in set,
// and leaves the pointer on the last one appended. The part's states see the same code points one by one;
// this takes plain runs in one go.
template <class IsEnd>
void Parser::append_run(EncodeSet set, IsEnd is_end) {
  auto i = static_cast<std::size_t>(pointer_);
  while (i < in_.size() && !is_end(in_[i])) {
    std::size_t plain = i;
    while (plain < in_.size() && !is_end(in_[plain]) &&
           !in_encode_set(static_cast<unsigned char>(in_[plain]), set)) {
      ++plain;
    }
    out_.append(in_, i, plain - i);
    i = plain;
    if (i < in_.size() && !is_end(in_[i])) {
      append_percent_encoded(out_, static_cast<unsigned char>(in_[i]), set);
      ++i;
    }
  }
  pointer_ = static_cast<std::ptrdiff_t>(i) - 1;
}

std::optional<Url> Parser::run() {
  out_.reserve(in_.size() + (base_ != nullptr ? base_->href_.size() : 0) + 8);
  for (;;) {
    const int c = at(pointer_);
    switch (state_) {
      case State::kSchemeStart:
        // Scheme start state: https://url.spec.whatwg.org/#scheme-start-state
        if (is_alpha(c)) {
          // 1.
          out_ += to_lower(c);
          state_ = State::kScheme;
        } else {
          // 2.
          state_ = State::kNoScheme;
          --pointer_;
        }
        break;

      case State::kScheme:
        // Scheme state: https://url.spec.whatwg.org/#scheme-state
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          // 1.
          out_ += to_lower(c);
        } else if (c == ':') {
          // 2.1.-2.4.
          set_scheme_end();
          if (url_.scheme() == "file") {
            // 2.5.
            state_ = State::kFile;
          } else if (url_.special_ && base_ != nullptr && base_->scheme() == url_.scheme()) {
            // 2.6.
            state_ = State::kSpecialRelativeOrAuthority;
          } else if (url_.special_) {
            // 2.7.
            state_ = State::kSpecialAuthoritySlashes;
          } else if (remaining().starts_with('/')) {
            // 2.8.
            state_ = State::kPathOrAuthority;
            ++pointer_;
          } else {
            // 2.9.
            url_.opaque_path_ = true;
            start_path();
            state_ = State::kOpaquePath;
          }
        } else {
          // 3.
          out_.clear();
          state_ = State::kNoScheme;
          pointer_ = -1;
        }
        break;

      case State::kNoScheme:
        // No scheme state: https://url.spec.whatwg.org/#no-scheme-state
        if (base_ == nullptr || (base_->opaque_path_ && c != '#')) {
          // 1.
          return std::nullopt;
        }
        if (base_->opaque_path_) {
          // 2. Scheme, opaque path and query of the base, then this fragment.
          url_ = *base_;
          if (url_.fragment_start_ != Url::kNpos) {
            out_.resize(url_.fragment_start_ - 1);
            url_.fragment_start_ = Url::kNpos;
          }
          path_started_ = true;
          start_fragment();
          break;
        }
        // 3.-4.
        out_.assign(base_->scheme());
        set_scheme_end();
        state_ = base_->scheme() != "file" ? State::kRelative : State::kFile;
        --pointer_;
        break;

      case State::kSpecialRelativeOrAuthority:
        // Special relative or authority state:
        // https://url.spec.whatwg.org/#special-relative-or-authority-state
        if (c == '/' && remaining().starts_with('/')) {
          // 1.
          state_ = State::kSpecialAuthorityIgnoreSlashes;
          ++pointer_;
        } else {
          // 2.
          state_ = State::kRelative;
          --pointer_;
        }
        break;

      case State::kPathOrAuthority:
        // Path or authority state: https://url.spec.whatwg.org/#path-or-authority-state
        if (c == '/') {
          // 1.
          write_authority_start();
          start_buffer();
          state_ = State::kAuthority;
        } else {
          // 2.
          state_ = State::kPath;
          --pointer_;
        }
        break;

      case State::kRelative:
        // Relative state: https://url.spec.whatwg.org/#relative-state
        // 1.-2. The scheme is the base's, already written.
        if (c == '/' || (url_.special_ && c == '\\')) {
          // 3.-4.
          state_ = State::kRelativeSlash;
        } else {
          // 5.1.
          copy_authority_from_base();
          copy_path_from_base();
          if (c == '?') {
            // 5.2.
            start_query();
          } else if (c == '#') {
            // 5.3.
            copy_query_from_base();
            start_fragment();
          } else if (c != kEof) {
            // 5.4.
            shorten_path();
            state_ = State::kPath;
            --pointer_;
          } else {
            copy_query_from_base();
          }
        }
        break;

      case State::kRelativeSlash:
        // Relative slash state: https://url.spec.whatwg.org/#relative-slash-state
        if (url_.special_ && (c == '/' || c == '\\')) {
          // 1.
          state_ = State::kSpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          // 2.
          write_authority_start();
          start_buffer();
          state_ = State::kAuthority;
        } else {
          // 3.
          copy_authority_from_base();
          state_ = State::kPath;
          --pointer_;
        }
        break;

      case State::kSpecialAuthoritySlashes:
        // Special authority slashes state: https://url.spec.whatwg.org/#special-authority-slashes-state
        // 1.-2.
        state_ = State::kSpecialAuthorityIgnoreSlashes;
        if (c == '/' && remaining().starts_with('/')) {
          ++pointer_;
        } else {
          --pointer_;
        }
        break;

      case State::kSpecialAuthorityIgnoreSlashes:
        // Special authority ignore slashes state:
        // https://url.spec.whatwg.org/#special-authority-ignore-slashes-state
        if (c != '/' && c != '\\') {
          // 1.
          write_authority_start();
          state_ = State::kAuthority;
          --pointer_;
          start_buffer();
        }
        // 2. Extra slashes are skipped.
        break;

      case State::kAuthority:
        // Authority state: https://url.spec.whatwg.org/#authority-state
        if (c == '@') {
          // 1.1.-1.4. Earlier "@"s become part of the credentials.
          std::string& first = password_token_seen_ ? password_ : username_;
          if (at_sign_seen_) {
            first += "%40";
          }
          at_sign_seen_ = true;
          for (const char byte : buffer()) {
            if (byte == ':' && !password_token_seen_) {
              password_token_seen_ = true;
              continue;
            }
            append_percent_encoded(password_token_seen_ ? password_ : username_,
                                   static_cast<unsigned char>(byte), EncodeSet::kUserinfo);
          }
          start_buffer();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url_.special_ && c == '\\')) {
          // 2.1.
          if (at_sign_seen_ && buffer().empty()) {
            return std::nullopt;
          }
          // 2.2. Back to the start of the buffer, which the host state reads again.
          pointer_ = static_cast<std::ptrdiff_t>(buffer_start_) - 1;
          start_buffer();
          state_ = State::kHost;
        } else {
          // 3. The code point joins the buffer, and so do those up to the next that ends a step.
          const bool special = url_.special_;
          skip_until([special](char b) {
            return b == '@' || b == '/' || b == '?' || b == '#' || (special && b == '\\');
          });
        }
        break;

      case State::kHost:
        // Host state: https://url.spec.whatwg.org/#host-state
        if (c == ':' && !inside_brackets_) {
          // 2.1.-2.4.
          if (buffer().empty() || !write_host(buffer())) {
            return std::nullopt;
          }
          start_buffer();
          port_value_ = 0;
          port_has_digits_ = false;
          state_ = State::kPort;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url_.special_ && c == '\\')) {
          // 3.1.-3.3.
          if (url_.special_ && buffer().empty()) {
            return std::nullopt;
          }
          if (!write_host(buffer())) {
            return std::nullopt;
          }
          --pointer_;
          state_ = State::kPathStart;
        } else {
          // 4.
          if (c == '[') {
            inside_brackets_ = true;
          } else if (c == ']') {
            inside_brackets_ = false;
          }
          skip_until([](char b) {
            return b == ':' || b == '/' || b == '?' || b == '#' || b == '[' || b == ']' || b == '\\';
          });
        }
        break;

      case State::kPort:
        // Port state: https://url.spec.whatwg.org/#port-state
        if (is_digit(c)) {
          // 1. The value is capped just past the largest port, so that long inputs cannot overflow it.
          port_value_ =
              std::min<std::uint32_t>(port_value_ * 10 + static_cast<std::uint32_t>(c - '0'), 65536);
          port_has_digits_ = true;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url_.special_ && c == '\\')) {
          // 2.1.
          if (port_has_digits_) {
            if (port_value_ > 65535) {
              return std::nullopt;
            }
            const auto port = static_cast<std::uint16_t>(port_value_);
            if (default_port(url_.scheme()) != port) {
              url_.port_ = port;
              out_ += ':';
              out_ += std::to_string(port);
            }
          }
          // 2.2.
          state_ = State::kPathStart;
          --pointer_;
        } else {
          // 3.
          return std::nullopt;
        }
        break;

      case State::kFile:
        // File state: https://url.spec.whatwg.org/#file-state
        // 1.-2.
        write_authority_start();
        if (c == '/' || c == '\\') {
          // 3.
          state_ = State::kFileSlash;
        } else if (base_ != nullptr && base_->scheme() == "file") {
          // 4.1.
          copy_authority_from_base();
          copy_path_from_base();
          if (c == '?') {
            // 4.2.
            start_query();
          } else if (c == '#') {
            // 4.3.
            copy_query_from_base();
            start_fragment();
          } else if (c != kEof) {
            // 4.4.1.-4.4.3.
            if (!starts_with_windows_drive_letter(rest_from_pointer())) {
              shorten_path();
            } else {
              out_.resize(url_.path_start_);
            }
            // 4.4.4.
            state_ = State::kPath;
            --pointer_;
          } else {
            copy_query_from_base();
          }
        } else {
          // 5.
          state_ = State::kPath;
          --pointer_;
        }
        break;

      case State::kFileSlash:
        // File slash state: https://url.spec.whatwg.org/#file-slash-state
        if (c == '/' || c == '\\') {
          // 1.
          start_buffer();
          state_ = State::kFileHost;
        } else {
          // 2.1.
          if (base_ != nullptr && base_->scheme() == "file") {
            copy_authority_from_base();
            start_path();
            // 2.1.2.
            const std::string_view base_path = base_->path();
            if (!starts_with_windows_drive_letter(rest_from_pointer()) && base_path.size() >= 3 &&
                is_normalized_windows_drive_letter(base_path.substr(1, 2)) &&
                (base_path.size() == 3 || base_path[3] == '/')) {
              out_ += base_path.substr(0, 3);
            }
          }
          // 2.2.
          state_ = State::kPath;
          --pointer_;
        }
        break;

      case State::kFileHost:
        // File host state: https://url.spec.whatwg.org/#file-host-state
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          const std::string_view host = buffer();
          --pointer_;
          if (is_windows_drive_letter(host)) {
            // 1.1. The drive letter is the first path segment, and the host stays empty.
            open_segment();
            out_ += host;
            state_ = State::kPath;
          } else if (host.empty()) {
            // 1.2.
            state_ = State::kPathStart;
          } else {
            // 1.3.
            if (!write_host(host)) {
              return std::nullopt;
            }
            if (url_.host() == "localhost") {
              out_.resize(url_.host_start_);
              url_.host_end_ = url_.host_start_;
              url_.host_kind_ = HostKind::kEmpty;
            }
            state_ = State::kPathStart;
          }
        }
        // 2. Otherwise the code point joins the buffer.
        break;

      case State::kPathStart:
        // Path start state: https://url.spec.whatwg.org/#path-start-state
        start_path();
        if (url_.special_) {
          // 1.
          state_ = State::kPath;
          if (c != '/' && c != '\\') {
            --pointer_;
          }
        } else if (c == '?') {
          // 2.
          start_query();
        } else if (c == '#') {
          // 3.
          start_fragment();
        } else if (c != kEof) {
          // 4.
          state_ = State::kPath;
          if (c != '/') {
            --pointer_;
          }
        }
        break;

      case State::kPath:
        // Path state: https://url.spec.whatwg.org/#path-state
        open_segment();
        if (c == kEof || c == '/' || (url_.special_ && c == '\\') || c == '?' || c == '#') {
          // 1.1.-1.5.
          close_segment(c);
          if (c == '?') {
            // 1.6.
            start_query();
          } else if (c == '#') {
            // 1.7.
            start_fragment();
          }
        } else {
          // 2.
          const bool special = url_.special_;
          append_run(EncodeSet::kPath, [special](char b) {
            return b == '/' || b == '?' || b == '#' || (special && b == '\\');
          });
        }
        break;

      case State::kOpaquePath:
        // Opaque path state: https://url.spec.whatwg.org/#cannot-be-a-base-url-path-state
        if (c == '?') {
          // 1.
          start_query();
        } else if (c == '#') {
          // 2.
          start_fragment();
        } else if (c == ' ') {
          // 3. A space that would end the path is kept visible, so that reparsing keeps it.
          const int next = at(pointer_ + 1);
          out_ += next == '?' || next == '#' ? "%20" : " ";
        } else if (c != kEof) {
          // 4.
          append_run(EncodeSet::kC0Control, [](char b) { return b == '?' || b == '#' || b == ' '; });
        }
        break;

      case State::kQuery:
        // Query state: https://url.spec.whatwg.org/#query-state
        if (c == '#') {
          // 2.4.
          start_fragment();
        } else if (c != kEof) {
          // 2.2. (encoding as it goes, which is the same as encoding the buffer at its end)
          append_run(url_.special_ ? EncodeSet::kSpecialQuery : EncodeSet::kQuery,
                     [](char b) { return b == '#'; });
        }
        break;

      case State::kFragment:
        // Fragment state: https://url.spec.whatwg.org/#fragment-state
        if (c != kEof) {
          // 1.
          append_run(EncodeSet::kFragment, [](char) { return false; });
        }
        break;
    }
    if (pointer_ >= static_cast<std::ptrdiff_t>(in_.size())) {
      break;
    }
    ++pointer_;
  }
  return finish();
}

std::optional<Url> Parser::finish() {
  start_path();
  url_.path_end_ = url_.query_start_ != Url::kNpos      ? url_.query_start_ - 1
                   : url_.fragment_start_ != Url::kNpos ? url_.fragment_start_ - 1
                                                        : size();
  // A path that starts with an empty segment on a URL without a host would read back as a host, so the
  // serialisation puts "/." in front of it.
  const std::string_view path = url_.path();
  if (url_.host_kind_ == HostKind::kNone && !url_.opaque_path_ && path.size() >= 2 && path[0] == '/' &&
      path[1] == '/') {
    out_.insert(url_.path_start_, "/.");
    url_.path_start_ += 2;
    url_.path_end_ += 2;
    if (url_.query_start_ != Url::kNpos) {
      url_.query_start_ += 2;
    }
    if (url_.fragment_start_ != Url::kNpos) {
      url_.fragment_start_ += 2;
    }
  }
  return std::move(url_);
}

std::optional<std::string_view> Url::query() const {
  if (query_start_ == kNpos) {
    return std::nullopt;
  }
  const std::uint32_t end =
      fragment_start_ == kNpos ? static_cast<std::uint32_t>(href_.size()) : fragment_start_ - 1;
  return view(query_start_, end);
}

std::optional<std::string_view> Url::fragment() const {
  if (fragment_start_ == kNpos) {
    return std::nullopt;
  }
  return view(fragment_start_, static_cast<std::uint32_t>(href_.size()));
}

std::optional<Url> parse(std::string_view input, const Url* base) {
  // The offsets are 32-bit: with U+FFFD for invalid bytes and percent-encoding, the serialisation can be
  // nine times the input, and a base of the same size adds as much again. Engines refuse URLs far
  // shorter than this limit.
  constexpr std::size_t kMaxInput = std::size_t{1} << 26;
  if (input.size() > kMaxInput) {
    return std::nullopt;
  }
  std::string storage;
  Parser parser(clean_input(input, storage), base);
  return parser.run();
}

}  // namespace kavri::url
