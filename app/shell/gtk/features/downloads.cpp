#include "shell/gtk/features/downloads.h"

#include <cerrno>

#include <fcntl.h>
#include <glib/gstdio.h>

#include <string_view>

#include <unistd.h>

#include <utility>
#include <vector>

#include "base/result.h"
#include "shell/gtk/accessible.h"
#include "shell/gtk/download_name.h"
#include "shell/gtk/download_progress.h"

namespace kavri::shell::gtk {
namespace {

using GText = std::unique_ptr<char, GFreeDeleter>;

// Enough for any folder a user keeps; past it the download fails rather than looping on.
constexpr unsigned kMostNumberedNames = 10000;

std::string join(std::string_view folder, std::string_view name) {
  const GText path(g_build_filename(std::string(folder).c_str(), std::string(name).c_str(), nullptr));
  return path.get();
}

// Creates the file under the first free numbered name, so that it is ours from here on and no other
// download (of this or another program) takes the same name.
Result<std::string> reserve_name(const std::string& folder, const std::string& name) {
  for (unsigned attempt = 0; attempt < kMostNumberedNames; ++attempt) {
    std::string path = join(folder, numbered_download_name(name, attempt));
    const int file = g_open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (file >= 0) {
      close(file);
      return path;
    }
    if (errno != EEXIST) {
      return Error{g_strerror(errno)};
    }
  }
  return Error{"no free name"};
}

void open_uri(GtkButton* button, gpointer /*data*/) noexcept {
  const auto* uri = static_cast<const char*>(g_object_get_data(G_OBJECT(button), "kavri-uri"));
  const auto launch = GObjectPtr<GdkAppLaunchContext>::adopt(
      gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(button))));
  // A file type with no program to open it is the desktop's to deal with; nothing to tell here.
  g_app_info_launch_default_for_uri_async(
      uri, G_APP_LAUNCH_CONTEXT(launch.get()), nullptr,
      +[](GObject*, GAsyncResult* result, gpointer) noexcept {
        g_app_info_launch_default_for_uri_finish(result, nullptr);
      },
      nullptr);
}

GtkWidget* uri_button(const char* text, const std::string& path) {
  GtkWidget* button = mnemonic_button(text);
  g_object_set_data_full(G_OBJECT(button), "kavri-uri", g_filename_to_uri(path.c_str(), nullptr, nullptr),
                         g_free);
  g_signal_connect(button, "clicked", G_CALLBACK(open_uri), nullptr);
  return button;
}

std::string display_name(const std::string& path) {
  const GText base(g_path_get_basename(path.c_str()));
  const GText shown(g_filename_display_name(base.get()));
  return shown.get();
}

}  // namespace

std::string download_folder() {
  const char* home = g_get_home_dir();
  const char* configured = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (configured != nullptr && std::string_view(configured) != home) {
    return configured;
  }
  return join(home, "Downloads");
}

// One download from its start to its end. Until it has finished, the file under its final name is the
// empty placeholder that reserves the name, and the engine writes into a folder of our own beside it:
// whatever the engine removes when a download fails is then only ever its own partial file.
class Download {
 public:
  Download(Downloads& owner, WebKitDownload* download, bool refused)
      : owner_(owner), download_(GObjectPtr<WebKitDownload>::retain(download)), refused_(refused) {
    signals_.emplace_back(download, "decide-destination", G_CALLBACK(on_decide_destination), this);
    signals_.emplace_back(download, "failed", G_CALLBACK(on_failed), this);
    signals_.emplace_back(download, "finished", G_CALLBACK(on_finished), this);
    signals_.emplace_back(download, "received-data", G_CALLBACK(on_received_data), this);
  }
  ~Download() {
    signals_.clear();
    discard();
  }
  Download(const Download&) = delete;
  Download& operator=(const Download&) = delete;

 private:
  void decide_destination(const char* suggested) {
    if (refused_) {
      webkit_download_cancel(download_.get());
      return;
    }
    name_ = safe_download_name(suggested == nullptr ? "" : suggested);
    const std::string folder = download_folder();
    if (g_mkdir_with_parents(folder.c_str(), 0755) != 0) {
      fail(g_strerror(errno), true);
      return;
    }
    auto reserved = reserve_name(folder, name_);
    if (!reserved) {
      fail(reserved.error().message, true);
      return;
    }
    final_path_ = std::move(reserved.value());
    name_ = display_name(final_path_);
    GText temp(g_build_filename(folder.c_str(), ".kavri-download-XXXXXX", nullptr));
    if (g_mkdtemp_full(temp.get(), 0700) == nullptr) {
      fail(g_strerror(errno), true);
      return;
    }
    temp_folder_ = temp.get();
    const GText base(g_path_get_basename(final_path_.c_str()));
    temp_path_ = join(temp_folder_, base.get());
    webkit_download_set_allow_overwrite(download_.get(), FALSE);
    webkit_download_set_destination(download_.get(), temp_path_.c_str());
    show(downloading(), false);
    add_cancel();
    owner_.observer_.download("started", final_path_, "");
  }

  // The text of a running download: how far it is, the expected size where the server gave one.
  std::string downloading() const {
    WebKitURIResponse* response = webkit_download_get_response(download_.get());
    const guint64 expected = response == nullptr ? 0 : webkit_uri_response_get_content_length(response);
    return "Downloading \u201c" + name_ + "\u201d: " +
           download_progress(webkit_download_get_received_data_length(download_.get()), expected);
  }

  void progressed() {
    if (ended_ || label_ == nullptr) {
      return;
    }
    gtk_label_set_text(GTK_LABEL(label_), downloading().c_str());
    const std::string text = gtk_label_get_text(GTK_LABEL(label_));
    owner_.observer_.download("progress", final_path_, text);
  }

  // Cancel stops the download and removes what it made, as a failure does.
  void add_cancel() {
    cancel_ = mnemonic_button("_Cancel");
    gtk_widget_insert_after(cancel_, notice_.get(), label_);
    g_signal_connect_swapped(cancel_, "clicked", G_CALLBACK(+[](Download* download) noexcept {
                               try {
                                 download->cancel();
                               } catch (...) {
                                 download->stop();
                               }
                             }),
                             this);
    owner_.observer_.watch_widget(cancel_, "download-cancel");
  }

  void cancel() {
    if (ended_) {
      return;
    }
    ended_ = true;
    webkit_download_cancel(download_.get());
    discard();
    gtk_label_set_text(GTK_LABEL(label_), ("Cancelled \u201c" + name_ + "\u201d").c_str());
    remove_cancel();
    owner_.observer_.download("cancelled", name_, "");
  }

  void remove_cancel() {
    if (cancel_ != nullptr) {
      gtk_box_remove(GTK_BOX(notice_.get()), cancel_);
      cancel_ = nullptr;
    }
  }

  void finish() {
    if (ended_) {
      return;
    }
    if (g_rename(temp_path_.c_str(), final_path_.c_str()) != 0) {
      fail(g_strerror(errno), false);
      return;
    }
    ended_ = true;
    g_rmdir(temp_folder_.c_str());
    temp_folder_.clear();
    show("Downloaded \u201c" + name_ + "\u201d", true);
    owner_.observer_.download("finished", final_path_, "");
    final_path_.clear();
  }

  // Removes what the download made and tells the user, once; stops it too unless the engine has.
  void fail(const std::string& reason, bool stop) {
    if (ended_) {
      return;
    }
    ended_ = true;
    if (stop) {
      webkit_download_cancel(download_.get());
    }
    discard();
    if (!name_.empty()) {
      show("Could not download \u201c" + name_ + "\u201d: " + reason, false);
    }
    owner_.observer_.download("failed", name_, reason);
  }

  // Removes the partial file, our folder and the placeholder: all three are this download's own.
  // The folder is ours alone: whatever the engine keeps in it beside the partial file (its own
  // files of a download it is still stopping) goes too. A folder the engine is still writing in is
  // removed again when the download has ended.
  void discard() noexcept {
    if (!temp_folder_.empty()) {
      g_remove(temp_path_.c_str());
      if (GDir* folder = g_dir_open(temp_folder_.c_str(), 0, nullptr)) {
        while (const char* entry = g_dir_read_name(folder)) {
          g_remove(join(temp_folder_, entry).c_str());
        }
        g_dir_close(folder);
      }
      if (g_rmdir(temp_folder_.c_str()) == 0 || errno == ENOENT) {
        temp_folder_.clear();
      }
    }
    if (!final_path_.empty()) {
      g_remove(final_path_.c_str());
      final_path_.clear();
    }
  }

  void show(const std::string& text, bool finished) {
    if (!notice_) {
      // A status that a screen reader announces as it changes, named for what it is about.
      notice_ = GObjectPtr<GtkWidget>::retain(
          GTK_WIDGET(g_object_new(GTK_TYPE_BOX, "orientation", GTK_ORIENTATION_HORIZONTAL, "spacing", 6,
                                  "accessible-role", GTK_ACCESSIBLE_ROLE_STATUS, nullptr)));
      name_for_assistive_technology(notice_.get(), "Download");
      gtk_widget_add_css_class(notice_.get(), "app-notification");
      label_ = gtk_label_new(nullptr);
      gtk_label_set_ellipsize(GTK_LABEL(label_), PANGO_ELLIPSIZE_MIDDLE);
      gtk_label_set_max_width_chars(GTK_LABEL(label_), 48);
      gtk_widget_set_hexpand(label_, TRUE);
      gtk_label_set_xalign(GTK_LABEL(label_), 0);
      gtk_box_append(GTK_BOX(notice_.get()), label_);
      GtkWidget* close = gtk_button_new_from_icon_name("window-close-symbolic");
      gtk_widget_set_tooltip_text(close, "Close");
      name_for_assistive_technology(close, "Close download notice");
      gtk_widget_add_css_class(close, "flat");
      // The notice outlives the download: it goes when the user closes it, by itself.
      g_signal_connect_swapped(close, "clicked", G_CALLBACK(+[](GtkWidget* notice) noexcept {
                                 gtk_box_remove(GTK_BOX(gtk_widget_get_parent(notice)), notice);
                               }),
                               notice_.get());
      gtk_box_append(GTK_BOX(notice_.get()), close);
      gtk_box_append(GTK_BOX(owner_.notices()), notice_.get());
    }
    gtk_label_set_text(GTK_LABEL(label_), text.c_str());
    if (ended_) {
      remove_cancel();
    }
    if (finished) {
      GtkWidget* open = uri_button("_Open", final_path_);
      GtkWidget* folder = uri_button("Show in _Folder", download_folder());
      gtk_widget_insert_after(open, notice_.get(), label_);
      gtk_widget_insert_after(folder, notice_.get(), open);
      owner_.observer_.watch_widget(open, "download-open");
    }
  }

  // The destination is the download's one decision: one that fails stops the download. The engine
  // answers no other question about it, so the answer is always that it was handled here.
  static gboolean on_decide_destination(WebKitDownload* /*download*/, char* suggested,
                                        gpointer self) noexcept {
    auto* download = static_cast<Download*>(self);
    try {
      download->decide_destination(suggested);
    } catch (...) {
      download->stop();
    }
    return TRUE;
  }
  static void on_failed(WebKitDownload* /*download*/, GError* error, gpointer self) noexcept {
    auto* download = static_cast<Download*>(self);
    try {
      if (!download->refused_) {
        download->fail(error->message, false);
      }
    } catch (...) {
      download->discard();
    }
  }
  static void on_received_data(WebKitDownload* /*download*/, guint64 /*length*/, gpointer self) noexcept {
    try {
      static_cast<Download*>(self)->progressed();
    } catch (...) {
      // The notice says less; the download goes on.
    }
  }
  static void on_finished(WebKitDownload* /*download*/, gpointer self) noexcept {
    auto* download = static_cast<Download*>(self);
    try {
      if (!download->refused_) {
        download->finish();
      }
    } catch (...) {
      download->stop();
    }
    download->owner_.done(download);  // ends this object
  }

  // What is left of a download whose handling failed: stopped, and nothing of it kept.
  void stop() noexcept {
    ended_ = true;
    webkit_download_cancel(download_.get());
    discard();
  }

  Downloads& owner_;
  GObjectPtr<WebKitDownload> download_;
  bool refused_;
  bool ended_ = false;
  std::string name_;
  std::string final_path_;  // the reserved name, until the download is in place there
  std::string temp_folder_;
  std::string temp_path_;
  GObjectPtr<GtkWidget> notice_;
  GtkWidget* label_ = nullptr;   // owned by notice_
  GtkWidget* cancel_ = nullptr;  // owned by notice_, while the download runs
  std::vector<SignalConnection> signals_;
};

Downloads::Downloads(std::function<Verdict(std::string_view uri)> decide, EngineObserver& observer)
    : decide_(std::move(decide)),
      observer_(observer),
      notices_(GObjectPtr<GtkWidget>::sink(gtk_box_new(GTK_ORIENTATION_VERTICAL, 6))) {
  gtk_widget_set_halign(notices_.get(), GTK_ALIGN_CENTER);
  gtk_widget_set_valign(notices_.get(), GTK_ALIGN_END);
  gtk_widget_set_margin_bottom(notices_.get(), 12);
}

Downloads::~Downloads() = default;

// An address the window may not show is not fetched as a download either: it goes where a click on it
// would have sent it.
void Downloads::take(WebKitDownload* download) {
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  const bool refused = decide_(uri == nullptr ? "" : uri) == Verdict::kRefuse;
  if (refused) {
    webkit_download_cancel(download);
    observer_.download("refused", uri == nullptr ? "" : uri, "");
  }
  running_.push_back(std::make_unique<Download>(*this, download, refused));
}

void Downloads::done(Download* download) {
  running_.remove_if([download](const std::unique_ptr<Download>& d) { return d.get() == download; });
}

}  // namespace kavri::shell::gtk
