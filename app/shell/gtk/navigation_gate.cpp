#include "shell/gtk/navigation_gate.h"

#include <utility>

#include "base/fatal.h"
#include "shell/gtk/context_menu.h"
#include "shell/gtk/page_guard.h"
#include "shell/navigation_decision.h"

namespace kavri::shell::gtk {
namespace {

using GText = std::unique_ptr<char, GFreeDeleter>;

const char* header(WebKitURIRequest* request, const char* name) {
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
  return headers == nullptr ? nullptr : soup_message_headers_get_one(headers, name);
}

// The navigation action does not say which frame it is for. What it does carry, on redirects and on
// requests to secure origins, is the fetch destination.
Frame frame_of(WebKitURIRequest* request) {
  const char* destination = header(request, "Sec-Fetch-Dest");
  if (destination == nullptr) {
    return Frame::kUnknown;
  }
  return std::string_view(destination) == "document" ? Frame::kMain : Frame::kSubFrame;
}

// This engine reports a middle click, or a Ctrl- or Shift-click that the link interceptor left alone, as
// an ordinary navigation of the frame; elsewhere it is a request for a new window, and it is swallowed
// like one.
bool asks_for_new_window(WebKitNavigationAction* action) {
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
    return false;
  }
  const unsigned modifiers = webkit_navigation_action_get_modifiers(action);
  return webkit_navigation_action_get_mouse_button(action) == 2 ||
         (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0;
}

// On a click on a link the engine opens a connection to the link's host at once (a proxy CONNECT and the
// TLS handshake), ahead of the navigation and of the page guard, which stops only the request: a refused
// host would still learn of the click. The same feature serves <link rel=preconnect>. An engine that
// lacks it has nothing to turn off.
void turn_off_link_preconnect(WebKitSettings* settings) {
  using FeatureList = RefPtr<WebKitFeatureList, webkit_feature_list_ref, webkit_feature_list_unref>;
  const FeatureList features = FeatureList::adopt(webkit_settings_get_all_features());
  for (gsize i = 0; i < webkit_feature_list_get_length(features.get()); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features.get(), i);
    if (std::string_view(webkit_feature_get_identifier(feature)) == "LinkPreconnect") {
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
  }
}

// The original URI of a request that the page guard stopped, or nullopt for any other.
std::optional<std::string> stopped_original(std::string_view uri) {
  const std::string prefix = std::string(kStoppedScheme) + ":";
  if (!uri.starts_with(prefix)) {
    return std::nullopt;
  }
  const GText original(g_uri_unescape_string(std::string(uri.substr(prefix.size())).c_str(), nullptr));
  return std::string(original ? original.get() : "");
}

}  // namespace

void NavigationGate::prepare(WebKitSettings* settings) { turn_off_link_preconnect(settings); }

NavigationGate::NavigationGate(WebKitWebView* view, NavigationHandler handler, Recovery& recovery,
                               EngineObserver& observer)
    : view_(view),
      handler_(std::move(handler)),
      recovery_(recovery),
      observer_(observer),
      phases_([this](std::string_view uri) { return decide(uri); }) {
  signals_.emplace_back(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  signals_.emplace_back(view, "load-failed", G_CALLBACK(on_load_failed), this);
  signals_.emplace_back(view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_errors), this);
  signals_.emplace_back(view, "load-changed", G_CALLBACK(on_load_changed), this);
  // The menu would otherwise offer to open links and media in windows of their own, or to fetch them
  // past the gate.
  signals_.emplace_back(view, "context-menu", G_CALLBACK(trim_context_menu), &observer_);
}

NavigationGate::~NavigationGate() { signals_.clear(); }

Verdict NavigationGate::decide_download(std::string_view uri) { return decide(uri); }

Verdict NavigationGate::decide(std::string_view uri) {
  const NavigationDecision decision = shell::decide(uri, handler_);
  observer_.navigation(decision.href, decision.verdict == Verdict::kAllow);
  return decision.verdict;
}

NavigationGate::Answer NavigationGate::decide_policy(WebKitPolicyDecision* decision,
                                                     WebKitPolicyDecisionType type) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      decide_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      return Answer::kGiven;
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      // Answered, with no window: nothing opens, nothing is handed off, the window stays.
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      observer_.new_window(uri == nullptr ? "" : uri);
      webkit_policy_decision_ignore(decision);
      return Answer::kGiven;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      return decide_response(WEBKIT_RESPONSE_POLICY_DECISION(decision));
  }
  webkit_policy_decision_ignore(decision);
  return Answer::kGiven;
}

void NavigationGate::decide_action(WebKitNavigationPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri_text = webkit_uri_request_get_uri(request);
  const std::string_view uri = uri_text == nullptr ? "" : uri_text;
  const bool new_window = asks_for_new_window(action);
  if (new_window) {
    observer_.new_window(uri);
  }
  switch (phases_.action(uri, frame_of(request), new_window)) {
    case Step::kUse:
      webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
      break;
    default:
      webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
      break;
  }
}

// A response of the main resource that its action left undecided (one of unknown frame) is decided now;
// every other goes the engine's way: shown, or downloaded when the engine cannot show its type.
NavigationGate::Answer NavigationGate::decide_response(WebKitResponsePolicyDecision* decision) {
  if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) {
    return Answer::kLeftToEngine;
  }
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  const char* uri_text = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(decision));
  const std::string_view uri = uri_text == nullptr ? "" : uri_text;
  const char* mime = webkit_uri_response_get_mime_type(response);
  observer_.main_response(uri, webkit_uri_response_get_status_code(response), mime == nullptr ? "" : mime);
  if (phases_.response(uri) == Step::kDefault) {
    return Answer::kLeftToEngine;
  }
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  return Answer::kGiven;
}

// Only main-frame loads fail here.
void NavigationGate::decide_failed_load(std::string_view uri, const GError* error) {
  if (const auto original = stopped_original(uri)) {
    fail_load(*original, Failure::kStopped, nullptr);
  } else if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
             g_error_matches(error, WEBKIT_POLICY_ERROR,
                             WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
    fail_load(uri, Failure::kCancelled, error);
  } else {
    fail_load(uri, Failure::kFailed, error);
  }
}

// A refused load leaves the window on the page it showed; an allowed one that did not come is the
// recovery's.
void NavigationGate::fail_load(std::string_view uri, Failure failure, const GError* error) {
  if (phases_.failed(uri, failure) == Step::kShowFault) {
    recovery_.load_failed(uri, error);
  }
}

// Every handler fails closed: nothing escapes into the engine, a decision that fails is a refusal, and a
// failed load that cannot be decided keeps the page the window shows.
gboolean NavigationGate::on_decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                                          WebKitPolicyDecisionType type, gpointer self) noexcept {
  try {
    return static_cast<NavigationGate*>(self)->decide_policy(decision, type) == Answer::kGiven ? TRUE : FALSE;
  } catch (...) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
}

gboolean NavigationGate::on_load_failed(WebKitWebView* /*view*/, WebKitLoadEvent /*event*/, char* uri,
                                        GError* error, gpointer self) noexcept {
  try {
    static_cast<NavigationGate*>(self)->decide_failed_load(uri == nullptr ? "" : uri, error);
  } catch (...) {
    // The window stays on the page it shows.
  }
  return TRUE;
}

// No way on to a page whose certificate the system does not trust.
gboolean NavigationGate::on_tls_errors(WebKitWebView* /*view*/, char* uri, GTlsCertificate* /*certificate*/,
                                       GTlsCertificateFlags /*errors*/, gpointer self) noexcept {
  try {
    auto* gate = static_cast<NavigationGate*>(self);
    const std::string_view failed = uri == nullptr ? "" : uri;
    if (gate->phases_.failed(failed, Failure::kFailed) == Step::kShowFault) {
      gate->recovery_.certificate_failed(failed);
    }
  } catch (...) {
    // Still no way on: the load has failed either way.
  }
  return TRUE;
}

void NavigationGate::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) noexcept {
  try {
    const char* uri_text = webkit_web_view_get_uri(view);
    const std::string_view uri = uri_text == nullptr ? "" : uri_text;
    auto& phases = static_cast<NavigationGate*>(self)->phases_;
    if (event == WEBKIT_LOAD_COMMITTED) {
      phases.committed(uri);
    } else if (event == WEBKIT_LOAD_FINISHED) {
      phases.finished(uri);
    }
  } catch (...) {
    // Nothing is decided here; what the gate forgets now it decides again if it comes back.
  }
}

}  // namespace kavri::shell::gtk
