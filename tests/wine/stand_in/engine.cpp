// A stand-in for the WebView2 runtime and its loader, for tests of the unchanged program under Wine. It
// behaves as the engine's reference describes: completions and events come later, from the thread's
// message loop; a top-level navigation raises NavigationStarting, and one that goes ahead loads its
// document through the resource filters; a closed web view answers nothing and drops its handlers; once
// the browser process fails, every object of its environment answers as closed. Each behaviour quotes
// the sentence of the reference it follows. What the program calls and answers goes to the journal
// (journal.h); a scenario file, named by KAVRI_STAND_IN_SCENARIO, raises the events of a test
// (scenario.cpp says which).
#include "engine.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "journal.h"
#include "object.h"

namespace stand_in {
namespace {

std::string flag(BOOL value) { return value ? "1" : "0"; }

std::string rect_text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// Event handlers of one event, in the order they were added.
template <class H>
class Handlers {
 public:
  HRESULT add(H* handler, EventRegistrationToken* token) {
    if (handler == nullptr || token == nullptr) return E_INVALIDARG;
    static std::int64_t last = 0;
    token->value = ++last;
    list_.emplace_back(token->value, Ref<H>(handler));
    return S_OK;
  }
  bool remove(EventRegistrationToken token) {
    const auto found =
        std::find_if(list_.begin(), list_.end(), [&](const auto& e) { return e.first == token.value; });
    if (found == list_.end()) return false;
    list_.erase(found);
    return true;
  }
  template <class... A>
  void raise(A... args) {
    const auto handlers = list_;  // a handler may remove itself
    for (const auto& entry : handlers) entry.second->Invoke(args...);
  }
  void clear() { list_.clear(); }
  bool empty() const { return list_.empty(); }

 private:
  std::vector<std::pair<std::int64_t, Ref<H>>> list_;
};

// A deferral: its completion runs once; a second one is journaled and refused.
class Deferral final : public Object<Stub_ICoreWebView2Deferral> {
 public:
  explicit Deferral(std::function<void()> complete) : Object("Deferral"), complete_(std::move(complete)) {
    ++pending_deferrals();
  }
  HRESULT STDMETHODCALLTYPE Complete() override {
    call("Complete");
    if (!complete_) {
      journal("completed-again " + name());
      return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    }
    --pending_deferrals();
    std::exchange(complete_, nullptr)();
    return S_OK;
  }
  bool completed() const { return !complete_; }

 private:
  void on_last_release() override {
    if (complete_) journal("released-uncompleted " + name());
  }
  std::function<void()> complete_;
};

// The outcome of an event whose handler may take a deferral: read when the handlers return, or when the
// deferral completes.
template <class Base>
class DeferrableArgs : public Object<Base> {
 public:
  using Object<Base>::Object;
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
    this->call("GetDeferral");
    if (deferral_) return E_UNEXPECTED;
    deferral_ = Ref<Deferral>(new Deferral([this] { finish(); }));
    return hand_out(deferral_.get(), deferral);
  }
  // After the handlers ran.
  void handlers_returned() {
    if (!deferral_) finish();
  }

 protected:
  virtual void finish() = 0;
  void on_last_release() override { deferral_.reset(); }

 private:
  Ref<Deferral> deferral_;
};

class NavigationStartingArgs final : public Object<Stub_ICoreWebView2NavigationStartingEventArgs> {
 public:
  NavigationStartingArgs(std::string uri, UINT64 id, bool redirect, bool user)
      : Object("NavigationStartingArgs"), uri_(std::move(uri)), redirect_(redirect), user_(user), id_(id) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    call("get_Uri");
    return hand_out_string(uri_, uri);
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
    call("get_IsUserInitiated");
    return value == nullptr ? E_POINTER : (*value = user_, S_OK);
  }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override {
    call("get_IsRedirected");
    return value == nullptr ? E_POINTER : (*value = redirect_, S_OK);
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* value) override {
    call("get_Cancel");
    return value == nullptr ? E_POINTER : (*value = cancel_, S_OK);
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
    call("put_Cancel", flag(value));
    cancel_ = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* value) override {
    call("get_NavigationId");
    return value == nullptr ? E_POINTER : (*value = id_, S_OK);
  }
  bool cancelled() const { return cancel_; }

 private:
  std::string uri_;
  BOOL redirect_;
  BOOL user_;
  BOOL cancel_ = FALSE;
  UINT64 id_;
};

class NewWindowArgs final : public DeferrableArgs<Stub_ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  explicit NewWindowArgs(std::string uri) : DeferrableArgs("NewWindowRequestedArgs"), uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    call("get_Uri");
    return hand_out_string(uri_, uri);
  }
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* window) override {
    call("put_NewWindow", window == nullptr ? "null" : "a web view");
    new_window_ = window != nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** window) override {
    call("get_NewWindow");
    return hand_out<ICoreWebView2>(nullptr, window);
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    call("put_Handled", flag(value));
    handled_ = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* value) override {
    call("get_Handled");
    return value == nullptr ? E_POINTER : (*value = handled_, S_OK);
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
    call("get_IsUserInitiated");
    return value == nullptr ? E_POINTER : (*value = TRUE, S_OK);
  }

 private:
  void finish() override {
    // Unhandled and without a window of the host's, the engine would open a window of its own.
    journal("answer " + name() + " handled=" + flag(handled_) + " new-window=" + flag(new_window_) +
            (handled_ || new_window_ ? "" : " engine-opens-a-window"));
  }
  std::string uri_;
  BOOL handled_ = FALSE;
  bool new_window_ = false;
};

class LaunchArgs final : public DeferrableArgs<Stub_ICoreWebView2LaunchingExternalUriSchemeEventArgs> {
 public:
  LaunchArgs(std::string uri, std::string origin, bool user)
      : DeferrableArgs("LaunchingExternalUriSchemeArgs"),
        uri_(std::move(uri)),
        origin_(std::move(origin)),
        user_(user) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* value) override {
    call("get_Uri");
    return hand_out_string(uri_, value);
  }
  HRESULT STDMETHODCALLTYPE get_InitiatingOrigin(LPWSTR* value) override {
    call("get_InitiatingOrigin");
    return hand_out_string(origin_, value);
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
    call("get_IsUserInitiated");
    return value == nullptr ? E_POINTER : (*value = user_, S_OK);
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* value) override {
    call("get_Cancel");
    return value == nullptr ? E_POINTER : (*value = cancel_, S_OK);
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
    call("put_Cancel", flag(value));
    cancel_ = value;
    return S_OK;
  }

 private:
  void finish() override {
    journal("answer " + name() + " cancel=" + flag(cancel_) + (cancel_ ? "" : " engine-prompts-to-launch"));
  }
  std::string uri_;
  std::string origin_;
  BOOL user_;
  BOOL cancel_ = FALSE;
};

// The value of a JSON text that is one string literal, as the page's string was; absent for any other
// JSON. An escaped lone surrogate, which UTF-8 cannot hold, becomes U+FFFD.
std::optional<std::string> json_string(const std::string& json) {
  if (json.size() < 2 || json.front() != '"' || json.back() != '"') return std::nullopt;
  std::string out;
  const auto put = [&out](std::uint32_t c) {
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
  };
  const auto unit = [&json](std::size_t at, std::uint32_t* value) {
    if (at + 4 > json.size() - 1) return false;
    *value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
      const int digit =
          std::isxdigit(static_cast<unsigned char>(json[i]))
              ? (std::isdigit(static_cast<unsigned char>(json[i])) ? json[i] - '0'
                                                                   : (json[i] | 0x20) - 'a' + 10)
              : -1;
      if (digit < 0) return false;
      *value = *value * 16 + static_cast<std::uint32_t>(digit);
    }
    return true;
  };
  for (std::size_t at = 1; at + 1 < json.size(); ++at) {
    const char c = json[at];
    if (c == '"' || static_cast<unsigned char>(c) < 0x20) return std::nullopt;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++at + 1 >= json.size()) return std::nullopt;
    switch (json[at]) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case '/':
        out += '/';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        std::uint32_t first = 0;
        if (!unit(at + 1, &first)) return std::nullopt;
        at += 4;
        std::uint32_t second = 0;
        if (first >= 0xD800 && first < 0xDC00 && json.compare(at + 1, 2, "\\u") == 0 &&
            unit(at + 3, &second) && second >= 0xDC00 && second < 0xE000) {
          at += 6;
          put(0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
        } else {
          put(first >= 0xD800 && first < 0xE000 ? 0xFFFD : first);
        }
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return out;
}

class MessageArgs final : public Object<Stub_ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  MessageArgs(std::string source, std::string json)
      : Object("WebMessageReceivedArgs"), source_(std::move(source)), json_(std::move(json)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) override {
    call("get_Source");
    return hand_out_string(source_, value);
  }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* value) override {
    call("get_WebMessageAsJson");
    return hand_out_string(json_, value);
  }
  // "If the message posted from the WebView content to the host is a string type, this method returns
  // the value of that string. If the message posted is some other kind of JavaScript type this method will
  // fail with E_INVALIDARG" (the reference of TryGetWebMessageAsString). The step names the message by
  // its JSON, as get_WebMessageAsJson gives it: a string is one string literal.
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* value) override {
    call("TryGetWebMessageAsString");
    if (value == nullptr) return E_POINTER;
    *value = nullptr;
    const std::optional<std::string> string = json_string(json_);
    if (!string) return E_INVALIDARG;
    return hand_out_string(*string, value);
  }

 private:
  std::string source_;
  std::string json_;
};

class Request final : public Object<Stub_ICoreWebView2WebResourceRequest> {
 public:
  explicit Request(std::string uri) : Object("WebResourceRequest"), uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* value) override {
    call("get_Uri");
    return hand_out_string(uri_, value);
  }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* value) override {
    call("get_Method");
    return hand_out_string("GET", value);
  }
  HRESULT STDMETHODCALLTYPE get_Content(IStream** value) override {
    call("get_Content");
    return hand_out<IStream>(nullptr, value);
  }

 private:
  std::string uri_;
};

class Response final : public Object<Stub_ICoreWebView2WebResourceResponse> {
 public:
  Response(IStream* content, int status, std::string reason, std::string headers)
      : Object("WebResourceResponse"),
        content_(content),
        status_(status),
        reason_(std::move(reason)),
        headers_(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE get_Content(IStream** value) override {
    call("get_Content");
    return hand_out(content_.get(), value);
  }
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* value) override {
    call("get_StatusCode");
    return value == nullptr ? E_POINTER : (*value = status_, S_OK);
  }
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* value) override {
    call("get_ReasonPhrase");
    return hand_out_string(reason_, value);
  }
  // What the engine sends to the page, read as the engine reads it: the stream from where it stands.
  std::string describe() const {
    std::string body;
    if (content_) {
      char chunk[4096];
      ULONG got = 0;
      while (SUCCEEDED(content_->Read(chunk, sizeof chunk, &got)) && got > 0) body.append(chunk, got);
    }
    return "status=" + std::to_string(status_) + " reason=" + quote(reason_) + " headers=" + quote(headers_) +
           " body=" + hex(body);
  }

 private:
  void on_last_release() override { content_.reset(); }
  Ref<IStream> content_;
  int status_;
  std::string reason_;
  std::string headers_;
};

class ResourceArgs final : public DeferrableArgs<Stub_ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  ResourceArgs(std::string uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context, std::function<void()> answered)
      : DeferrableArgs("WebResourceRequestedArgs"),
        request_(new Request(std::move(uri))),
        context_(context),
        answered_(std::move(answered)) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** value) override {
    call("get_Request");
    if (FAILED(engine().scenario().request_failure)) return engine().scenario().request_failure;
    return hand_out(request_.get(), value);
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
    if (FAILED(engine().scenario().deferral_failure)) {
      call("GetDeferral");
      return engine().scenario().deferral_failure;
    }
    return DeferrableArgs::GetDeferral(deferral);
  }
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** value) override {
    call("get_Response");
    return hand_out(response_.get(), value);
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* value) override {
    call("put_Response", value == nullptr ? "null" : "a response");
    // Only a response of this engine's making will do.
    response_ = Ref<Response>(static_cast<Response*>(value));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* value) override {
    call("get_ResourceContext");
    return value == nullptr ? E_POINTER : (*value = context_, S_OK);
  }

 private:
  void finish() override {
    journal(
        "answer " + name() + " " +
        (response_ ? response_->describe() : std::string("no-response the-engine-would-go-to-the-network")));
    if (answered_) engine().post(std::exchange(answered_, nullptr));
  }
  void on_last_release() override {
    DeferrableArgs::on_last_release();
    request_.reset();
    response_.reset();
  }
  Ref<Request> request_;
  Ref<Response> response_;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_;
  std::function<void()> answered_;
};

struct BoolSetting {
  const char* name;
  BOOL value;
};

class Settings final : public Object<Stub_ICoreWebView2Settings9> {
 public:
  Settings() : Object("Settings") {}

#define STAND_IN_BOOL(Name, Default)                                \
  HRESULT STDMETHODCALLTYPE get_##Name(BOOL* value) override {      \
    call("get_" #Name);                                             \
    return value == nullptr ? E_POINTER : (*value = Name##_, S_OK); \
  }                                                                 \
  HRESULT STDMETHODCALLTYPE put_##Name(BOOL value) override {       \
    call("put_" #Name, flag(value));                                \
    Name##_ = value;                                                \
    return S_OK;                                                    \
  }                                                                 \
  BOOL Name##_ = Default;
  // Defaults as the reference gives them.
  STAND_IN_BOOL(IsScriptEnabled, TRUE)
  STAND_IN_BOOL(IsWebMessageEnabled, TRUE)
  STAND_IN_BOOL(AreDefaultScriptDialogsEnabled, TRUE)
  STAND_IN_BOOL(IsStatusBarEnabled, TRUE)
  STAND_IN_BOOL(AreDevToolsEnabled, TRUE)
  STAND_IN_BOOL(AreDefaultContextMenusEnabled, TRUE)
  STAND_IN_BOOL(AreHostObjectsAllowed, TRUE)
  STAND_IN_BOOL(IsZoomControlEnabled, TRUE)
  STAND_IN_BOOL(IsBuiltInErrorPageEnabled, TRUE)
  STAND_IN_BOOL(AreBrowserAcceleratorKeysEnabled, TRUE)
  STAND_IN_BOOL(IsPasswordAutosaveEnabled, FALSE)
  STAND_IN_BOOL(IsGeneralAutofillEnabled, TRUE)
  STAND_IN_BOOL(IsPinchZoomEnabled, TRUE)
  STAND_IN_BOOL(IsSwipeNavigationEnabled, TRUE)
  STAND_IN_BOOL(IsReputationCheckingRequired, TRUE)
  STAND_IN_BOOL(IsNonClientRegionSupportEnabled, FALSE)
#undef STAND_IN_BOOL

  HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* value) override {
    call("get_UserAgent");
    return hand_out_string(user_agent_, value);
  }
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) override {
    call("put_UserAgent", quote(value));
    user_agent_ = utf8(value);
    return S_OK;
  }

  void journal_state() const {
    const BoolSetting all[] = {
        {"IsScriptEnabled", IsScriptEnabled_},
        {"IsWebMessageEnabled", IsWebMessageEnabled_},
        {"AreDefaultScriptDialogsEnabled", AreDefaultScriptDialogsEnabled_},
        {"IsStatusBarEnabled", IsStatusBarEnabled_},
        {"AreDevToolsEnabled", AreDevToolsEnabled_},
        {"AreDefaultContextMenusEnabled", AreDefaultContextMenusEnabled_},
        {"AreHostObjectsAllowed", AreHostObjectsAllowed_},
        {"IsZoomControlEnabled", IsZoomControlEnabled_},
        {"IsBuiltInErrorPageEnabled", IsBuiltInErrorPageEnabled_},
        {"AreBrowserAcceleratorKeysEnabled", AreBrowserAcceleratorKeysEnabled_},
        {"IsPasswordAutosaveEnabled", IsPasswordAutosaveEnabled_},
        {"IsGeneralAutofillEnabled", IsGeneralAutofillEnabled_},
        {"IsPinchZoomEnabled", IsPinchZoomEnabled_},
        {"IsSwipeNavigationEnabled", IsSwipeNavigationEnabled_},
        {"IsReputationCheckingRequired", IsReputationCheckingRequired_},
        {"IsNonClientRegionSupportEnabled", IsNonClientRegionSupportEnabled_},
    };
    for (const BoolSetting& s : all) journal(std::string("state ") + s.name + " " + flag(s.value));
    journal("state UserAgent " + quote(user_agent_));
  }

 private:
  std::string user_agent_ = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) stand-in engine";
};

// A host of other than ASCII as the URL Standard's host parser makes it: the system's IDNA to ASCII
// (punycode); unchanged when it is ASCII already or not a valid name.
std::string ascii_host(const std::string& host) {
  if (std::all_of(host.begin(), host.end(), [](unsigned char c) { return c < 0x80; })) return host;
  const std::wstring unicode = wide(host);
  wchar_t ascii[256];
  const int length = IdnToAscii(0, unicode.c_str(), static_cast<int>(unicode.size()), ascii, 256);
  return length > 0 ? utf8(std::wstring(ascii, static_cast<std::size_t>(length)).c_str()) : host;
}

// "The wildcard filter is compared to the URI after the URI has been normalized, any URI fragment has
// been removed" (the reference of AddWebResourceRequestedFilter): normalized as the URL Standard's parser
// does, the host to ASCII (punycode), the scheme and host lower-cased, the scheme's default port dropped,
// an empty path made "/", the fragment cut off.
std::string normalised(std::string_view uri) {
  std::string text(uri.substr(0, uri.find('#')));
  const std::size_t scheme_end = text.find("://");
  if (scheme_end == std::string::npos) return text;
  const std::size_t host_start = scheme_end + 3;
  std::size_t host_end = std::min(text.find_first_of("/?", host_start), text.size());
  const std::size_t port = text.find(':', host_start);
  const std::size_t name_end = port < host_end ? port : host_end;
  const std::string host = ascii_host(text.substr(host_start, name_end - host_start));
  text = text.substr(0, host_start) + host + text.substr(name_end);
  host_end = std::min(text.find_first_of("/?", host_start), text.size());
  std::string authority = text.substr(0, host_end);
  std::transform(authority.begin(), authority.end(), authority.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* port : {"http://:80", "https://:443"}) {
    const std::string_view scheme(port, std::string_view(port).find(':'));
    const std::string suffix = std::string(port).substr(scheme.size() + 3);
    if (authority.starts_with(std::string(scheme) + "://") && authority.ends_with(suffix)) {
      authority.resize(authority.size() - suffix.size());
    }
  }
  std::string rest = text.substr(host_end);
  if (rest.empty() || rest.front() == '?') rest.insert(0, "/");
  return authority + rest;
}

// "a `*` matches zero or more characters and a `?` matches exactly one character. These wildcard
// characters can be escaped using a backslash just before the wildcard character" (the same page).
bool matches(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return text.empty();
  if (pattern.front() == '*') {
    for (std::size_t skip = 0; skip <= text.size(); ++skip) {
      if (matches(pattern.substr(1), text.substr(skip))) return true;
    }
    return false;
  }
  if (text.empty()) return false;
  if (pattern.front() == '?') return matches(pattern.substr(1), text.substr(1));
  if (pattern.front() == '\\' && pattern.size() > 1 && (pattern[1] == '*' || pattern[1] == '?')) {
    return text.front() == pattern[1] && matches(pattern.substr(2), text.substr(1));
  }
  return pattern.front() == text.front() && matches(pattern.substr(1), text.substr(1));
}

}  // namespace

// Every dialog box of this thread (a message box is one), as its OK button closes it; how many there were.
int dismiss_dialogs() {
  int closed = 0;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM count) -> BOOL {
        char class_name[16] = "";
        GetClassNameA(window, class_name, sizeof class_name);
        if (std::string_view(class_name) == "#32770" && IsWindowVisible(window)) {
          char title[128] = "";
          GetWindowTextA(window, title, sizeof title);
          journal("dialog " + quote(title));
          PostMessageW(window, WM_COMMAND, IDOK, 0);
          ++*reinterpret_cast<int*>(count);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&closed));
  return closed;
}

bool parse_source(const std::string& word, Source* source) {
  static const std::pair<const char*, Source> kNames[] = {{"main-frame", Source::kMainFrame},
                                                          {"same-origin-frame", Source::kSameOriginFrame},
                                                          {"cross-origin-frame", Source::kCrossOriginFrame},
                                                          {"shared-worker", Source::kSharedWorker},
                                                          {"service-worker", Source::kServiceWorker}};
  for (const auto& [name, value] : kNames) {
    if (word == name) {
      *source = value;
      return true;
    }
  }
  return false;
}

namespace {

struct Filter {
  std::string pattern;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
  // Absent for the deprecated call, which "does not behave as expected for iframes" (its reference): it
  // fires "only for the main frame and its same-origin iframes", while ICoreWebView2_22's filter is there
  // "to receive WebResourceRequested events for service workers, shared workers and different origin
  // iframes" (the reference of ICoreWebView2_22).
  std::optional<COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS> kinds;

  bool covers(Source source) const {
    if (!kinds) return source == Source::kMainFrame || source == Source::kSameOriginFrame;
    switch (source) {
      case Source::kSharedWorker:
        return (*kinds & COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_SHARED_WORKER) != 0;
      case Source::kServiceWorker:
        return (*kinds & COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_SERVICE_WORKER) != 0;
      default:
        return (*kinds & COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT) != 0;
    }
  }
};

class Environment;

// "If a WebView2 app tries to create a nested message loop or modal UI synchronously within a WebView2
// event handler, this approach leads to attempted reentrancy. Such reentrancy isn't supported in
// WebView2" (the threading model). Each event arms a probe: a task of the engine that the thread runs
// while the handler has not returned can only have come from a loop nested in it, and the probe then
// closes the thread's dialogs, so that the handler can return at all.
constexpr UINT kNestedLoopProbe = 300;

template <class H, class... A>
void raise_event(const char* event, Handlers<H>& handlers, A... args) {
  static std::uint64_t last = 0;
  static std::uint64_t current = 0;
  const std::uint64_t raised = ++last;
  engine().post_after(kNestedLoopProbe, [raised, event] {
    if (current == raised) {
      journal(std::string("nested-loop inside the ") + event + " handler");
      dismiss_dialogs();
    }
  });
  const std::uint64_t outer = std::exchange(current, raised);
  handlers.raise(args...);
  current = outer;
}

class NavigationCompletedArgs final : public Object<Stub_ICoreWebView2NavigationCompletedEventArgs> {
 public:
  NavigationCompletedArgs(UINT64 id, COREWEBVIEW2_WEB_ERROR_STATUS status, bool success)
      : Object("NavigationCompletedArgs"), id_(id), status_(status), success_(success) {}
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* value) override {
    call("get_IsSuccess");
    return value == nullptr ? E_POINTER : (*value = success_, S_OK);
  }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* value) override {
    call("get_WebErrorStatus");
    return value == nullptr ? E_POINTER : (*value = status_, S_OK);
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* value) override {
    call("get_NavigationId");
    return value == nullptr ? E_POINTER : (*value = id_, S_OK);
  }

 private:
  UINT64 id_;
  COREWEBVIEW2_WEB_ERROR_STATUS status_;
  BOOL success_;
};

class ProcessFailedArgs final : public Object<Stub_ICoreWebView2ProcessFailedEventArgs2> {
 public:
  ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind, COREWEBVIEW2_PROCESS_FAILED_REASON reason,
                    int exit_code)
      : Object("ProcessFailedArgs"), kind_(kind), reason_(reason), exit_code_(exit_code) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* value) override {
    call("get_ProcessFailedKind");
    return value == nullptr ? E_POINTER : (*value = kind_, S_OK);
  }
  HRESULT STDMETHODCALLTYPE get_Reason(COREWEBVIEW2_PROCESS_FAILED_REASON* value) override {
    call("get_Reason");
    return value == nullptr ? E_POINTER : (*value = reason_, S_OK);
  }
  // "The exit code is always STILL_ACTIVE (259) when ProcessFailedKind is
  // COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE" (get_ExitCode's reference): the
  // caller passes it so.
  HRESULT STDMETHODCALLTYPE get_ExitCode(int* value) override {
    call("get_ExitCode");
    return value == nullptr ? E_POINTER : (*value = exit_code_, S_OK);
  }
  HRESULT STDMETHODCALLTYPE get_ProcessDescription(LPWSTR* value) override {
    call("get_ProcessDescription");
    return hand_out_string("", value);
  }

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
  COREWEBVIEW2_PROCESS_FAILED_REASON reason_;
  int exit_code_;
};

// "The AddScriptToExecuteOnDocumentCreated ... is applied asynchronously and you must wait for the
// returned IAsyncOperation to complete before you can be sure that the script is ready to execute on
// future navigations" (its reference): a script is ready once its completion has come, which is later,
// through the message loop, after whatever the program posts meanwhile.
constexpr UINT kScriptDelay = 30;

}  // namespace

class WebView final : public Object<Stub_ICoreWebView2_22> {
 public:
  WebView() : Object("WebView"), settings_(new Settings) {}

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** value) override {
    call("get_Settings");
    if (closed_) return closed();
    return hand_out(settings_.get(), value);
  }
  // "The URI of the current top level document" (the reference of get_Source).
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) override {
    call("get_Source");
    if (closed_) return closed();
    return hand_out_string(document_, value);
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    call("Navigate", quote(uri));
    if (closed_) return closed();
    if (uri == nullptr) return E_INVALIDARG;
    if (!navigated_) {
      navigated_ = true;
      settings_->journal_state();
      journal("state scripts " + std::to_string(scripts_added_));
      for (const Filter& filter : filters_) {
        journal("state filter " + quote(filter.pattern) + " " + std::to_string(filter.context) + " " +
                (filter.kinds ? "kinds=" + hresult(static_cast<HRESULT>(*filter.kinds))
                              : std::string("deprecated")));
      }
      engine().first_navigation();
    }
    engine().post([self = Ref<WebView>(this), target = utf8(uri)] { self->navigate(target, {}, false); });
    return S_OK;
  }
  // "Reload the current page. This is similar to navigating to the URI of current top level document
  // including all navigation events firing" (the reference of Reload).
  HRESULT STDMETHODCALLTYPE Reload() override {
    call("Reload");
    if (closed_) return closed();
    engine().post([self = Ref<WebView>(this)] {
      if (!self->document_.empty()) self->navigate(self->document_, {}, false);
    });
    return S_OK;
  }
  // A script runs in the top-level document's renderer: one that does not answer ("There is a
  // long-running script being executed", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE)
  // runs it, and completes it, only once it answers again. The stand-in evaluates nothing: the result is
  // null.
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script,
                                          ICoreWebView2ExecuteScriptCompletedHandler* handler) override {
    call("ExecuteScript", quote(script));
    if (closed_) return closed();
    waiting_scripts_.emplace_back(handler);
    if (!hung_) run_scripts();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
    call("AddScriptToExecuteOnDocumentCreated", quote(script));
    if (closed_) return closed();
    const std::string id = "script" + std::to_string(++scripts_added_);
    engine().post_after(kScriptDelay, [self = Ref<WebView>(this), handler = Ref(handler), id] {
      if (self->closed_) return;
      const HRESULT result = engine().scenario().script_failure;
      journal("complete AddScriptToExecuteOnDocumentCreated " + id + " " + hresult(result));
      if (SUCCEEDED(result)) ++self->scripts_ready_;
      if (handler) handler->Invoke(result, SUCCEEDED(result) ? wide(id).c_str() : nullptr);
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override {
    call("AddWebResourceRequestedFilter", quote(uri) + " " + std::to_string(context));
    if (closed_) return closed();
    if (FAILED(engine().scenario().filter_failure)) return engine().scenario().filter_failure;
    filters_.push_back(Filter{utf8(uri), context, std::nullopt});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) override {
    call("AddWebResourceRequestedFilterWithRequestSourceKinds",
         quote(uri) + " " + std::to_string(context) + " " + hresult(static_cast<HRESULT>(kinds)));
    if (closed_) return closed();
    // "API returns E_INVALIDARG if requestSourceKinds equals to zero" (its reference).
    if (kinds == COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_NONE) return E_INVALIDARG;
    if (FAILED(engine().scenario().filter_failure)) return engine().scenario().filter_failure;
    filters_.push_back(Filter{utf8(uri), context, kinds});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    call("PostWebMessageAsJson", quote(json));
    return closed_ ? closed() : S_OK;
  }
  // "This behaves in exactly the same manner as PostWebMessageAsJson, but the data property of the event
  // arg of the window.chrome.webview message is a string with the same value as webMessageAsString"
  // (the reference of PostWebMessageAsString): the journal keeps the string, as the page would get it.
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override {
    call("PostWebMessageAsString", quote(text));
    return closed_ ? closed() : S_OK;
  }

  // A closed web view has dropped its handlers already: removing one then is no mistake of the program.
#define STAND_IN_EVENT(Event, Handler)                                                              \
  HRESULT STDMETHODCALLTYPE add_##Event(Handler* handler, EventRegistrationToken* token) override { \
    call("add_" #Event);                                                                            \
    if (closed_) return closed();                                                                   \
    if (const HRESULT failure = add_failure(#Event); FAILED(failure)) return failure;               \
    return Event##_.add(handler, token);                                                            \
  }                                                                                                 \
  HRESULT STDMETHODCALLTYPE remove_##Event(EventRegistrationToken token) override {                 \
    call("remove_" #Event, std::to_string(token.value));                                            \
    if (closed_) return closed();                                                                   \
    if (!Event##_.remove(token)) journal("unknown-token " + name() + ".remove_" #Event);            \
    return S_OK;                                                                                    \
  }                                                                                                 \
  Handlers<Handler> Event##_;
  STAND_IN_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler)
  STAND_IN_EVENT(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)
  STAND_IN_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler)
  STAND_IN_EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler)
  STAND_IN_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler)
  STAND_IN_EVENT(LaunchingExternalUriScheme, ICoreWebView2LaunchingExternalUriSchemeEventHandler)
  STAND_IN_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler)
#undef STAND_IN_EVENT

  // The engine's side. A top-level navigation, and where it leads: a redirect, or an outside
  // application's scheme.
  //
  // A document that asks before it goes is asked first. "If set to FALSE, WebView2 does not render the
  // default JavaScript dialog box (Specifically those displayed by the JavaScript alert, confirm, prompt
  // functions and beforeunload event)" (the reference of get_AreDefaultScriptDialogsEnabled): with the
  // default, TRUE, the engine renders its own dialog for the beforeunload event. The HTML Standard's
  // navigate checks whether unloading is canceled, by that question, before the document is left; a
  // navigation the user does not confirm does not happen. Where NavigationStarting comes against the
  // question the reference does not say: the scenario picks.
  void navigate(const std::string& uri, const std::vector<std::string>& redirects, bool user) {
    if (closed_) return;
    if (leave_dialog_ != nullptr) {
      journal("navigate-while-asking " + quote(uri));
      return;
    }
    static UINT64 last_id = 0;
    const UINT64 id = ++last_id;
    const bool asks = asks_before_leaving_;
    if (asks && !engine().scenario().unload_after_starting) {
      ask_to_leave([self = Ref<WebView>(this), uri, redirects, user, id](bool leave) {
        if (leave && self->start_navigation(uri, id, false, user)) self->go_on(uri, redirects, user, id);
      });
      return;
    }
    if (!start_navigation(uri, id, false, user)) return;
    if (asks) {
      // "WebView2 will report the navigation as 'unsuccessful' if the load for the navigation did not
      // reach the expected completion for any reason" (the reference of
      // ICoreWebView2NavigationCompletedEventArgs).
      ask_to_leave([self = Ref<WebView>(this), uri, redirects, user, id](bool leave) {
        if (leave) {
          self->go_on(uri, redirects, user, id);
        } else {
          self->complete_navigation(id, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, false);
        }
      });
      return;
    }
    go_on(uri, redirects, user, id);
  }
  void go_on(const std::string& uri, const std::vector<std::string>& redirects, bool user, UINT64 id) {
    if (closed_) return;
    // "Redirects also raise this event, and the navigation ID is the same as the original one"
    // (the reference of NavigationStarting): each hop of a chain, all with the one ID.
    for (const std::string& hop : redirects) {
      if (!start_navigation(hop, id, true, user)) return;
    }
    // "The ProcessFailed event will continue to be raised every few seconds until the renderer process
    // has become responsive again. ... the application might show UI and let the user decide to keep
    // waiting or reload the page, or navigate away" (COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_
    // UNRESPONSIVE): a new document, which a navigation that goes ahead loads, ends the hang.
    hung_ = false;
    run_scripts();
    // NavigationCompleted "runs when the WebView has completely loaded" (the reference of
    // add_NavigationCompleted), with "TRUE when the navigation is successful" (get_IsSuccess): once the
    // document has its answer.
    load_document(redirects.empty() ? uri : redirects.back(), [self = Ref<WebView>(this), id] {
      self->complete_navigation(id, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, true);
    });
  }
  void asks_before_leaving() {
    if (closed_ || document_.empty()) return;
    asks_before_leaving_ = true;
    journal("asks-before-leaving " + quote(document_));
  }
  // "The LaunchingExternalUriScheme event will be raised after the NavigationStarting event and before
  // the NavigationCompleted event" (the reference of add_LaunchingExternalUriScheme); a frame's launch
  // raises no NavigationStarting of the web view.
  void launch(const std::string& uri, const std::string& origin, bool top_level) {
    if (closed_) return;
    static UINT64 last_id = 1000;
    const UINT64 id = ++last_id;
    if (top_level && !start_navigation(uri, id, false, true)) return;
    Ref<LaunchArgs> args(new LaunchArgs(uri, origin, true));
    journal("raise " + args->name() + " " + quote(uri) + " from " + quote(origin));
    raise_event("LaunchingExternalUriScheme", LaunchingExternalUriScheme_, static_cast<ICoreWebView2*>(this),
                args.get());
    args->handlers_returned();
    if (top_level) complete_navigation(id, COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, false);
  }
  void reload() {
    if (closed_ || document_.empty()) return;
    navigate(document_, {}, true);
  }
  // `answered` runs once the request has its answer, from the handler or the network.
  void request(const std::string& uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context, Source source,
               std::function<void()> answered = {}) {
    if (closed_) return;
    const std::string compared = normalised(uri);
    const bool filtered = std::any_of(filters_.begin(), filters_.end(), [&](const Filter& filter) {
      return matches(filter.pattern, compared) && filter.covers(source) &&
             (filter.context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL || filter.context == context);
    });
    if (!filtered) {
      journal("not-intercepted " + quote(uri));
      if (answered) engine().post(std::move(answered));
      return;
    }
    Ref<ResourceArgs> args(new ResourceArgs(compared, context, std::move(answered)));
    journal("raise " + args->name() + " " + quote(compared));
    raise_event("WebResourceRequested", WebResourceRequested_, static_cast<ICoreWebView2*>(this), args.get());
    args->handlers_returned();
  }
  void new_window(const std::string& uri) {
    if (closed_) return;
    Ref<NewWindowArgs> args(new NewWindowArgs(uri));
    journal("raise " + args->name() + " " + quote(uri));
    raise_event("NewWindowRequested", NewWindowRequested_, static_cast<ICoreWebView2*>(this), args.get());
    args->handlers_returned();
  }
  // "WebMessageReceived runs when the ICoreWebView2Settings::IsWebMessageEnabled setting is set and the
  // top-level document of the WebView runs window.chrome.webview.postMessage" (its reference).
  void message(const std::string& source, const std::string& json, bool top_level) {
    if (closed_) return;
    if (!settings_->IsWebMessageEnabled_) {
      journal("not-delivered web messages are off");
      return;
    }
    if (!top_level) {
      journal("not-delivered a frame's message is its frame's, not the web view's");
      return;
    }
    Ref<MessageArgs> args(new MessageArgs(source, json));
    journal("raise " + args->name() + " " + quote(source) + " " + std::to_string(json.size()) + " bytes");
    raise_event("WebMessageReceived", WebMessageReceived_, static_cast<ICoreWebView2*>(this), args.get());
  }
  // "BrowserProcessExited: ... The WebView automatically moves to the Closed state. The app has to
  // recreate a new WebView to recover from this failure. RenderProcessExited: ... A new render process
  // is created automatically and navigated to an error page. You can use the Reload method to try to
  // recover from this failure" (COREWEBVIEW2_PROCESS_FAILED_KIND).
  // "FrameRenderProcessExited: ... The process exit does not affect the top-level document, only a
  // subset of the subframes within it. The content in these frames is replaced with an error page in the
  // frame. GpuProcessExited: ... The failed process is recreated automatically" (the same page).
  void process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                      COREWEBVIEW2_PROCESS_FAILED_REASON reason = COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED,
                      int exit_code = 1) {
    if (closed_) return;
    Ref<ProcessFailedArgs> args(new ProcessFailedArgs(kind, reason, exit_code));
    journal("raise " + args->name() + " kind=" + std::to_string(kind));
    raise_event("ProcessFailed", ProcessFailed_, static_cast<ICoreWebView2*>(this), args.get());
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) {
      hung_ = false;
      asks_before_leaving_ = false;
      journal("error-page " + quote(document_));
    }
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED) journal("frame-error-page");
  }
  // "Unresponsiveness: ... This is only reported for renderer processes, and will run every few seconds
  // until the process becomes responsive again" (the reference of ProcessFailed).
  void hang() {
    if (closed_ || hung_) return;
    hung_ = true;
    raise_unresponsive(++hangs_);
  }
  void answer_again() {
    hung_ = false;
    run_scripts();
  }
  bool is_hung() const { return hung_; }
  // Closing drops every handler, as the reference says; the engine's dialog goes with its page.
  void close() {
    closed_ = true;
    if (leave_dialog_ != nullptr) {
      DestroyWindow(std::exchange(leave_dialog_, nullptr));
      journal("leave-dialog closed with the web view");
    }
    waiting_scripts_.clear();
    NavigationStarting_.clear();
    NavigationCompleted_.clear();
    NewWindowRequested_.clear();
    WebResourceRequested_.clear();
    WebMessageReceived_.clear();
    LaunchingExternalUriScheme_.clear();
    ProcessFailed_.clear();
  }
  bool is_closed() const { return closed_; }

 private:
  static HRESULT closed() { return HRESULT_FROM_WIN32(ERROR_INVALID_STATE); }
  static HRESULT add_failure(const char* event) {
    const auto& failures = engine().scenario().add_failures;
    const auto found = failures.find(event);
    return found == failures.end() ? S_OK : found->second;
  }
  bool start_navigation(const std::string& uri, UINT64 id, bool redirect, bool user) {
    Ref<NavigationStartingArgs> args(new NavigationStartingArgs(uri, id, redirect, user));
    journal("raise " + args->name() + " " + quote(uri) + " redirect=" + flag(redirect) +
            " id=" + std::to_string(id));
    raise_event("NavigationStarting", NavigationStarting_, static_cast<ICoreWebView2*>(this), args.get());
    journal("answer " + args->name() + " cancel=" + flag(args->cancelled()));
    if (args->cancelled()) complete_navigation(id, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, false);
    return !args->cancelled();
  }
  // "WebView2 will report the navigation as 'unsuccessful' if the load for the navigation did not reach
  // the expected completion for any reason. Such reasons include ... the app canceling a navigation"; the
  // status that goes with it is COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED (the reference of
  // ICoreWebView2NavigationCompletedEventArgs).
  void complete_navigation(UINT64 id, COREWEBVIEW2_WEB_ERROR_STATUS status, bool success) {
    if (closed_) return;
    Ref<NavigationCompletedArgs> args(new NavigationCompletedArgs(id, status, success));
    journal("raise " + args->name() + " id=" + std::to_string(id) + " success=" + flag(success) + " status=" +
            (success                                                      ? "UNKNOWN"
             : status == COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED ? "OPERATION_CANCELED"
                                                                          : "CONNECTION_ABORTED"));
    raise_event("NavigationCompleted", NavigationCompleted_, static_cast<ICoreWebView2*>(this), args.get());
  }
  // A new document gets the scripts that are ready when it starts. "about:blank" is the Fetch Standard's
  // own: "a new response whose status message is `OK`, header list is « (`Content-Type`,
  // `text/html;charset=utf-8`) », and body is the empty byte sequence", with no request.
  void load_document(const std::string& uri, std::function<void()> loaded) {
    document_ = uri;
    asks_before_leaving_ = false;
    journal("document " + quote(uri) + " scripts-ready=" + std::to_string(scripts_ready_) + " of " +
            std::to_string(scripts_added_));
    if (uri == "about:blank") {
      engine().post(std::move(loaded));
      return;
    }
    request(uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT, Source::kMainFrame, std::move(loaded));
  }
  // The engine's own dialog, over the window: Leave goes on, Cancel stays. Its answer comes through the
  // message loop, as a click does.
  void ask_to_leave(std::function<void(bool)> answered) {
    if (!settings_->AreDefaultScriptDialogsEnabled_) {
      journal("leave-dialog not rendered: default script dialogs are off");
      engine().post([answered = std::move(answered)] { answered(false); });
      return;
    }
    static const bool registered = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = &WebView::leave_procedure;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"StandInLeaveDialog";
      return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    leave_dialog_ =
        CreateWindowExW(0, L"StandInLeaveDialog", L"beforeunload", WS_POPUP | WS_CAPTION | WS_VISIBLE, 40, 40,
                        320, 140, engine().top(), nullptr, instance, nullptr);
    CreateWindowExW(0, L"STATIC", L"the engine's own question", WS_CHILD | WS_VISIBLE, 10, 10, 300, 20,
                    leave_dialog_, nullptr, instance, nullptr);
    CreateWindowExW(0, L"BUTTON", L"Leave", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 60, 90, 28,
                    leave_dialog_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), instance, nullptr);
    CreateWindowExW(0, L"BUTTON", L"Cancel", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 110, 60, 90, 28,
                    leave_dialog_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)), instance,
                    nullptr);
    SetWindowLongPtrW(leave_dialog_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    leave_answered_ = std::move(answered);
    journal("leave-dialog " + quote(document_));
  }
  static LRESULT CALLBACK leave_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<WebView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_COMMAND && self != nullptr && self->leave_dialog_ == window) {
      const bool leave = LOWORD(wparam) == IDOK;
      journal(std::string("leave-dialog answered ") + (leave ? "Leave" : "Cancel"));
      DestroyWindow(std::exchange(self->leave_dialog_, nullptr));
      engine().post([self = Ref<WebView>(self), answered = std::exchange(self->leave_answered_, {}), leave] {
        if (answered) answered(leave);
      });
      return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }
  void on_last_release() override {
    close();
    settings_.reset();
  }
  void run_scripts() {
    for (auto& handler : std::exchange(waiting_scripts_, {})) {
      engine().post([self = Ref<WebView>(this), handler] {
        if (self->closed_) return;
        journal("complete ExecuteScript");
        if (handler) handler->Invoke(S_OK, L"null");
      });
    }
  }
  std::vector<Ref<ICoreWebView2ExecuteScriptCompletedHandler>> waiting_scripts_;
  static constexpr UINT kUnresponsiveInterval = 2000;
  // Without a reference of its own, which a run that ends meanwhile would count as a leak: the object
  // stays, released or not, and a closed one raises nothing.
  void raise_unresponsive(int hang) {
    engine().post_after(kUnresponsiveInterval, [self = this, hang] {
      if (self->closed_ || !self->hung_ || self->hangs_ != hang) return;
      self->process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE,
                           COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE, STILL_ACTIVE);
      self->raise_unresponsive(hang);
    });
  }
  Ref<Settings> settings_;
  bool hung_ = false;
  int hangs_ = 0;
  std::vector<Filter> filters_;
  int scripts_added_ = 0;
  int scripts_ready_ = 0;
  std::string document_;
  bool asks_before_leaving_ = false;
  HWND leave_dialog_ = nullptr;
  std::function<void(bool)> leave_answered_;
  bool navigated_ = false;
  bool closed_ = false;
};

namespace {

std::string colour_text(const COREWEBVIEW2_COLOR& c) {
  char text[16];
  std::snprintf(text, sizeof text, "%02x%02x%02x/%02x", c.R, c.G, c.B, c.A);
  return text;
}

// "The default value for this property is white" (ICoreWebView2Controller2's DefaultBackgroundColor).
constexpr COREWEBVIEW2_COLOR kWhite{255, 255, 255, 255};

class ControllerOptions final : public Object<Stub_ICoreWebView2ControllerOptions3> {
 public:
  ControllerOptions() : Object("ControllerOptions") {}
  HRESULT STDMETHODCALLTYPE get_ProfileName(LPWSTR* value) override {
    call("get_ProfileName");
    return hand_out_string(profile_, value);
  }
  HRESULT STDMETHODCALLTYPE put_ProfileName(LPCWSTR value) override {
    call("put_ProfileName", quote(value));
    profile_ = utf8(value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsInPrivateModeEnabled(BOOL* value) override {
    call("get_IsInPrivateModeEnabled");
    return value == nullptr ? E_POINTER : (*value = private_, S_OK);
  }
  HRESULT STDMETHODCALLTYPE put_IsInPrivateModeEnabled(BOOL value) override {
    call("put_IsInPrivateModeEnabled", flag(value));
    private_ = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ScriptLocale(LPWSTR* value) override {
    call("get_ScriptLocale");
    return hand_out_string(locale_, value);
  }
  HRESULT STDMETHODCALLTYPE put_ScriptLocale(LPCWSTR value) override {
    call("put_ScriptLocale", quote(value));
    locale_ = utf8(value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* value) override {
    call("get_DefaultBackgroundColor");
    return value == nullptr ? E_POINTER : (*value = background_, S_OK);
  }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR value) override {
    call("put_DefaultBackgroundColor", colour_text(value));
    background_ = value;
    return S_OK;
  }
  const COREWEBVIEW2_COLOR& background() const { return background_; }

 private:
  std::string profile_;
  std::string locale_;
  BOOL private_ = FALSE;
  COREWEBVIEW2_COLOR background_ = kWhite;
};

class Controller final : public Object<Stub_ICoreWebView2Controller4> {
 public:
  Controller(HWND parent, WebView* view, COREWEBVIEW2_COLOR background)
      : Object("Controller"), parent_(parent), view_(view), background_(background) {}

  // "After initialization, CoreWebView2Controller.DefaultBackgroundColor will return the value set using
  // this API" (ICoreWebView2ControllerOptions3's put_DefaultBackgroundColor).
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* value) override {
    call("get_DefaultBackgroundColor");
    return value == nullptr ? E_POINTER : (*value = background_, S_OK);
  }

  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* value) override {
    call("get_IsVisible");
    return value == nullptr ? E_POINTER : (*value = visible_, S_OK);
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL value) override {
    call("put_IsVisible", flag(value));
    if (closed_) return closed();
    visible_ = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* value) override {
    call("get_Bounds");
    return value == nullptr ? E_POINTER : (*value = bounds_, S_OK);
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT value) override {
    call("put_Bounds", rect_text(value));
    if (closed_) return closed();
    bounds_ = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
    call("MoveFocus", std::to_string(reason));
    return closed_ ? closed() : S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* value) override {
    call("get_ParentWindow");
    return value == nullptr ? E_POINTER : (*value = parent_, S_OK);
  }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    call("NotifyParentWindowPositionChanged");
    return closed_ ? closed() : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    call("Close");
    if (closed_) return S_OK;
    close();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** value) override {
    call("get_CoreWebView2");
    if (closed_) return closed();
    return hand_out(view_.get(), value);
  }
  HRESULT STDMETHODCALLTYPE get_AllowExternalDrop(BOOL* value) override {
    call("get_AllowExternalDrop");
    return value == nullptr ? E_POINTER : (*value = drop_, S_OK);
  }
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) override {
    call("put_AllowExternalDrop", flag(value));
    if (closed_) return closed();
    drop_ = value;
    return S_OK;
  }

  void journal_state() const {
    journal("state AllowExternalDrop " + flag(drop_));
    journal("state IsVisible " + flag(visible_));
    journal("state Bounds " + rect_text(bounds_));
    journal("state DefaultBackgroundColor " + colour_text(background_));
  }
  bool visible() const { return visible_; }
  const RECT& bounds() const { return bounds_; }
  // Its browser process is gone: closed, with no Close from the program.
  void fail() {
    closed_ = true;
    engine().controller_closed(this);
  }

 private:
  static HRESULT closed() { return HRESULT_FROM_WIN32(ERROR_INVALID_STATE); }
  void close() {
    closed_ = true;
    view_->close();
    engine().controller_closed(this);
  }
  // Losing its last reference closes it, as the reference says.
  void on_last_release() override {
    if (!closed_) {
      journal("implicit-close " + name());
      close();
    }
    view_.reset();
  }
  HWND parent_;
  Ref<WebView> view_;
  COREWEBVIEW2_COLOR background_;
  BOOL visible_ = TRUE;
  BOOL drop_ = TRUE;
  RECT bounds_{};
  bool closed_ = false;
};

// What the window shows where the web view will be, before it is there.
void journal_paint(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  const HDC dc = GetDC(window);
  const COLORREF centre = GetPixel(dc, client.right / 2, client.bottom / 2);
  ReleaseDC(window, dc);
  char line[96];
  std::snprintf(line, sizeof line, "paint centre=%06lx window-colour=%06lx",
                static_cast<unsigned long>(centre), static_cast<unsigned long>(GetSysColor(COLOR_WINDOW)));
  journal(line);
}

class Environment final : public Object<Stub_ICoreWebView2Environment10> {
 public:
  Environment() : Object("Environment") {}
  void fail() { failed_ = true; }

  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    char class_name[64] = "not a window";
    if (IsWindow(parent)) GetClassNameA(parent, class_name, sizeof class_name);
    call("CreateCoreWebView2Controller", quote(class_name));
    return create_controller(parent, kWhite, handler);
  }
  HRESULT STDMETHODCALLTYPE
  CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** options) override {
    call("CreateCoreWebView2ControllerOptions");
    if (failed_) return closed();
    Ref<ControllerOptions> made(new ControllerOptions);
    return hand_out(made.get(), options);
  }
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerWithOptions(
      HWND parent, ICoreWebView2ControllerOptions* options,
      ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    char class_name[64] = "not a window";
    if (IsWindow(parent)) GetClassNameA(parent, class_name, sizeof class_name);
    call("CreateCoreWebView2ControllerWithOptions", quote(class_name));
    // Only options of this engine's making will do.
    const COREWEBVIEW2_COLOR background =
        options != nullptr ? static_cast<ControllerOptions*>(options)->background() : kWhite;
    return create_controller(parent, background, handler);
  }
  HRESULT create_controller(HWND parent, COREWEBVIEW2_COLOR background,
                            ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    if (failed_) return closed();
    if (handler == nullptr) return E_INVALIDARG;
    if (!IsWindow(parent)) return HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
    Scenario& scenario = engine().scenario();
    if (scenario.close_during_creation) PostMessageW(GetAncestor(parent, GA_ROOT), WM_CLOSE, 0, 0);
    if (scenario.paint_probe) engine().post_after(150, [parent] { journal_paint(parent); });
    engine().post_after(scenario.controller_delay,
                        [self = Ref<Environment>(this), parent, background, handler = Ref(handler)] {
                          self->complete_controller(parent, background, handler.get());
                        });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                                      LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** response) override {
    call("CreateWebResourceResponse",
         "status=" + std::to_string(status) + " reason=" + quote(reason) + " headers=" + quote(headers));
    if (response == nullptr) return E_POINTER;
    if (failed_) return closed();
    if (content != nullptr && FAILED(engine().scenario().content_response_failure)) {
      return engine().scenario().content_response_failure;
    }
    Ref<Response> made(new Response(content, status, utf8(reason), utf8(headers)));
    return hand_out(made.get(), response);
  }
  // Which the engine answers when the window is gone meanwhile is the scenario's to say.
  static void complete_controller(HWND parent, COREWEBVIEW2_COLOR background,
                                  ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    const Scenario& s = engine().scenario();
    const HRESULT result = s.close_during_creation ? s.creation_after_close : s.controller_failure;
    journal("complete CreateCoreWebView2Controller " + hresult(result));
    if (FAILED(result)) {
      handler->Invoke(result, nullptr);
      return;
    }
    Ref<WebView> view(new WebView);
    Ref<Controller> controller(new Controller(parent, view.get(), background));
    engine().controller_made(controller.get(), view.get(), parent);
    handler->Invoke(S_OK, controller.get());
  }
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* value) override {
    call("get_BrowserVersionString");
    return hand_out_string(kVersion, value);
  }

 private:
  static HRESULT closed() { return HRESULT_FROM_WIN32(ERROR_INVALID_STATE); }
  bool failed_ = false;
};

}  // namespace

void Engine::controller_made(ICoreWebView2Controller* controller, ICoreWebView2* view, HWND parent) {
  controller_ = controller;
  view_ = view;
  parent_ = parent;
}

void Engine::controller_closed(ICoreWebView2Controller* controller) {
  if (controller_ == controller) {
    controller_ = nullptr;
    view_ = nullptr;
  }
}

void Engine::journal_controller_state() const {
  if (controller_ != nullptr) static_cast<Controller*>(controller_)->journal_state();
}

WebView* Engine::web_view() const { return static_cast<WebView*>(view_); }

void Engine::navigate(const std::string& uri, const std::vector<std::string>& redirects) {
  if (view_ != nullptr) web_view()->navigate(uri, redirects, true);
}
void Engine::request(const std::string& uri, Source source) {
  if (view_ != nullptr) web_view()->request(uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH, source);
}
void Engine::new_window(const std::string& uri) {
  if (view_ != nullptr) web_view()->new_window(uri);
}
void Engine::launch(const std::string& uri, const std::string& origin, bool top_level) {
  if (view_ != nullptr) web_view()->launch(uri, origin, top_level);
}
void Engine::message(const std::string& source, const std::string& json, bool top_level) {
  if (view_ != nullptr) web_view()->message(source, json, top_level);
}
void Engine::reload() {
  if (view_ != nullptr) web_view()->reload();
}
void Engine::asks_before_leaving() {
  if (view_ != nullptr) web_view()->asks_before_leaving();
}
void Engine::render_process_fails() {
  if (view_ != nullptr) web_view()->process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
}
void Engine::frame_render_process_fails() {
  if (view_ != nullptr)
    web_view()->process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED);
}
void Engine::gpu_process_fails() {
  if (view_ != nullptr) web_view()->process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED);
}
void Engine::renderer_hangs() {
  if (view_ != nullptr) web_view()->hang();
}
void Engine::renderer_answers() {
  if (view_ != nullptr) web_view()->answer_again();
}
// The web view hears of it while the rest of its environment has closed already; then it closes too.
void Engine::browser_process_fails() {
  if (view_ == nullptr) return;
  Ref<WebView> view(web_view());
  if (environment_ != nullptr) static_cast<Environment*>(environment_)->fail();
  if (controller_ != nullptr) static_cast<Controller*>(controller_)->fail();
  view->process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  view->close();
  environment_ = nullptr;
}
bool Engine::web_view_visible() const {
  return controller_ != nullptr && static_cast<Controller*>(controller_)->visible();
}

// The environment, as the loader makes it.
HRESULT create_environment(const wchar_t* browser_folder, const wchar_t* profile,
                           ICoreWebView2EnvironmentOptions* options,
                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  ui_thread() = GetCurrentThreadId();
  engine().start();
  std::string line = "CreateCoreWebView2EnvironmentWithOptions browser=" + quote(browser_folder) +
                     " profile=" + quote(profile);
  if (options != nullptr) {
    LPWSTR arguments = nullptr;
    LPWSTR language = nullptr;
    LPWSTR version = nullptr;
    BOOL sso = FALSE;
    options->get_AdditionalBrowserArguments(&arguments);
    options->get_Language(&language);
    options->get_TargetCompatibleBrowserVersion(&version);
    options->get_AllowSingleSignOnUsingOSPrimaryAccount(&sso);
    line += " arguments=" + quote(arguments) + " language=" + quote(language) + " target=" + quote(version) +
            " sso=" + flag(sso);
    CoTaskMemFree(arguments);
    CoTaskMemFree(language);
    CoTaskMemFree(version);
  } else {
    line += " options=null";
  }
  journal(line);
  if (profile != nullptr) {
    const DWORD attributes = GetFileAttributesW(profile);
    journal(std::string("profile-folder ") +
            (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? "exists"
                                                                                              : "missing"));
  }
  if (handler == nullptr) return E_INVALIDARG;
  const Scenario& scenario = engine().scenario();
  if (FAILED(scenario.environment_start_failure)) return scenario.environment_start_failure;
  static int made = 0;
  engine().post([handler = Ref(handler), first = ++made == 1] {
    const HRESULT result =
        first ? engine().scenario().environment_failure : engine().scenario().recreation_failure;
    journal("complete CreateCoreWebView2EnvironmentWithOptions " + hresult(result));
    if (FAILED(result)) {
      handler->Invoke(result, nullptr);
      return;
    }
    Ref<Environment> environment(new Environment);
    engine().environment_made(environment.get());
    handler->Invoke(S_OK, environment.get());
  });
  return S_OK;
}

}  // namespace stand_in
