#include "shell/gtk/features/site_prompt.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/fatal.h"
#include "shell/gtk/question_dialog.h"
#include "shell/gtk/site_decisions.h"
#include "shell/origin.h"

namespace kavri::shell::gtk {
namespace {

using GText = std::unique_ptr<char, GFreeDeleter>;

// A missing or unreadable file holds no decisions.
SiteDecisions load(const std::string& path) {
  char* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) {
    return {};
  }
  const GText text(contents);
  return SiteDecisions::parse(std::string_view(text.get(), length));
}

// Written whole, by rename, so a second running copy never reads half a file.
void save(const std::string& path, const SiteDecisions& store) {
  const std::string text = store.serialise();
  g_file_set_contents_full(path.c_str(), text.data(), static_cast<gssize>(text.size()),
                           G_FILE_SET_CONTENTS_CONSISTENT, 0600, nullptr);
}

// The kinds a request needs, with what the dialog says the site wants; none for requests the program
// never grants (pointer lock, device lists and the like), which the engine then refuses.
std::pair<std::vector<std::string>, std::string> kinds_of(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
    return {{"notifications"}, "show notifications"};
  }
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
    return {{"location"}, "know your location"};
  }
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    const bool camera = webkit_user_media_permission_is_for_video_device(media) != FALSE;
    const bool microphone = webkit_user_media_permission_is_for_audio_device(media) != FALSE;
    if (camera && microphone) {
      return {{"camera", "microphone"}, "use your camera and microphone"};
    }
    if (camera) {
      return {{"camera"}, "use your camera"};
    }
    if (microphone) {
      return {{"microphone"}, "use your microphone"};
    }
  }
  return {};
}

std::string joined(const std::vector<std::string>& kinds) {
  std::string text;
  for (const std::string& kind : kinds) {
    text += (text.empty() ? "" : "+") + kind;
  }
  return text;
}

// What the profile's file says of notifications, handed to the engine before any page asks.
void initialize_notification_decisions(WebKitWebContext* web_context, const char* path) {
  const SiteDecisions store = load(path);
  const auto origins = [&store](bool allowed) {
    GList* list = nullptr;
    for (const std::string& origin : store.origins("notifications", allowed)) {
      list = g_list_prepend(list, webkit_security_origin_new_for_uri(origin.c_str()));
    }
    return list;
  };
  GList* allowed = origins(true);
  GList* blocked = origins(false);
  webkit_web_context_initialize_notification_permissions(web_context, allowed, blocked);
  g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
  g_list_free_full(blocked, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
}

}  // namespace

struct SitePrompt::Question {
  GObjectPtr<WebKitPermissionRequest> request;
  std::string origin;
  std::vector<std::string> kinds;
  SitePrompt* prompt = nullptr;  // which answers it
  std::unique_ptr<QuestionDialog> dialog;
};

SitePrompt::SitePrompt(GtkApplication* application, GtkWindow* window, WebKitWebView* view,
                       std::string decisions_path, EngineObserver& observer)
    : application_(application),
      window_(window),
      view_(view),
      decisions_path_(std::move(decisions_path)),
      observer_(observer) {
  signals_.emplace_back(view, "permission-request", G_CALLBACK(on_permission_request), this);
  signals_.emplace_back(view, "show-notification", G_CALLBACK(on_show_notification), this);
}

SitePrompt::~SitePrompt() {
  signals_.clear();
  open_.clear();
}

SitePrompt::Answerer SitePrompt::take(WebKitPermissionRequest* request) {
  auto [kinds, wants] = kinds_of(request);
  if (kinds.empty()) {
    return Answerer::kEngine;
  }
  const char* uri = webkit_web_view_get_uri(view_);
  const auto page = url::parse(uri == nullptr ? "" : uri);
  if (!page) {
    return Answerer::kEngine;
  }
  auto question = std::make_unique<Question>();
  question->request = GObjectPtr<WebKitPermissionRequest>::retain(request);
  question->origin = origin_of(*page);
  question->kinds = std::move(kinds);
  question->prompt = this;

  // A site decided about before gets the same answer without a question; one refusal refuses it all.
  const SiteDecisions store = load(decisions_path_);
  bool known = true;
  bool blocked = false;
  for (const std::string& kind : question->kinds) {
    const auto decision = store.decision(question->origin, kind);
    known = known && decision.has_value();
    blocked = blocked || decision == false;
  }
  if (known || blocked) {
    answer(question.get(), !blocked, false);
    return Answerer::kPrompt;
  }

  GtkWidget* text = gtk_label_new(nullptr);
  const GText markup(
      g_markup_printf_escaped("<b>%s</b> wants to %s.", question->origin.c_str(), wants.c_str()));
  gtk_label_set_markup(GTK_LABEL(text), markup.get());
  gtk_label_set_wrap(GTK_LABEL(text), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(text), 44);
  // A screen reader reads the question with the dialog's name.
  const std::string question_text = question->origin + " wants to " + wants + ".";
  // Blocking is what a stray Enter does: nothing is allowed that the user did not choose.
  question->dialog = std::make_unique<QuestionDialog>(
      window_,
      QuestionDialog::Form{.role = GTK_ACCESSIBLE_ROLE_DIALOG,
                           .destroy_with_parent = true,
                           .description = question_text.c_str(),
                           .safe = "_Block",
                           .other = "_Allow",
                           .other_class = "suggested-action"},
      std::initializer_list<GtkWidget*>{text},
      +[](gpointer asked, QuestionDialog::Answer answer) noexcept {
        auto* question = static_cast<Question*>(asked);
        // Closed without a choice: refused this time, asked again next time.
        question->prompt->answer_or_refuse(question, answer == QuestionDialog::Answer::kOther,
                                           answer != QuestionDialog::Answer::kClosed);
      },
      question.get());
  const QuestionDialog& dialog = *question->dialog;
  observer_.watch_widget(dialog.other(), "site-prompt-allow");
  observer_.site_prompt(joined(question->kinds), question->origin, "asked");
  open_.push_back(std::move(question));
  dialog.present();
  return Answerer::kPrompt;
}

void SitePrompt::answer(Question* question, bool allowed, bool keep) {
  if (keep) {
    SiteDecisions store = load(decisions_path_);
    for (const std::string& kind : question->kinds) {
      store.decide(question->origin, kind, allowed);
    }
    save(decisions_path_, store);
  }
  if (allowed) {
    webkit_permission_request_allow(question->request.get());
  } else {
    webkit_permission_request_deny(question->request.get());
  }
  observer_.site_prompt(joined(question->kinds), question->origin, allowed ? "allow" : "block");
  const auto found = std::find_if(open_.begin(), open_.end(), [question](const std::unique_ptr<Question>& q) {
    return q.get() == question;
  });
  if (found == open_.end()) {
    return;  // answered from the store, never shown
  }
  std::unique_ptr<Question> done = std::move(*found);
  open_.erase(found);
}

// An answer that cannot be kept or given refuses the request this time; one that cannot even refuse
// leaves a page waiting on a dialog that no longer answers.
void SitePrompt::answer_or_refuse(Question* question, bool allowed, bool keep) noexcept {
  try {
    answer(question, allowed, keep);
  } catch (...) {
    try {
      answer(question, false, false);
    } catch (...) {
      fatal("cannot answer a site's request");
    }
  }
}

// A request that cannot be asked about is refused.
gboolean SitePrompt::on_permission_request(WebKitWebView* /*view*/, WebKitPermissionRequest* request,
                                           gpointer self) noexcept {
  try {
    return static_cast<SitePrompt*>(self)->take(request) == Answerer::kPrompt ? TRUE : FALSE;
  } catch (...) {
    webkit_permission_request_deny(request);
    return TRUE;
  }
}

gboolean SitePrompt::on_show_notification(WebKitWebView* /*view*/, WebKitNotification* notification,
                                          gpointer self) noexcept {
  auto* prompt = static_cast<SitePrompt*>(self);
  try {
    const auto shown =
        GObjectPtr<GNotification>::adopt(g_notification_new(webkit_notification_get_title(notification)));
    if (const char* body = webkit_notification_get_body(notification); body != nullptr && body[0] != '\0') {
      g_notification_set_body(shown.get(), body);
    }
    const std::string id = "page-" + std::to_string(webkit_notification_get_id(notification));
    g_application_send_notification(G_APPLICATION(prompt->application_), id.c_str(), shown.get());
  } catch (...) {
    // Not shown; the engine shows none of its own either.
  }
  return TRUE;
}

void share_notification_decisions(WebKitWebContext* context, const std::string& decisions_path) {
  g_signal_connect_data(
      context, "initialize-notification-permissions",
      G_CALLBACK(+[](WebKitWebContext* web_context, gpointer path) noexcept {
        try {
          initialize_notification_decisions(web_context, static_cast<const char*>(path));
        } catch (...) {
          // None known in advance: each site's request is asked, or answered from the file, when it comes.
        }
      }),
      g_strdup(decisions_path.c_str()), +[](gpointer path, GClosure*) { g_free(path); }, G_CONNECT_DEFAULT);
}

}  // namespace kavri::shell::gtk
