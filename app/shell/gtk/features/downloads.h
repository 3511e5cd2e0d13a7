// Downloads of one window: each is saved under a name of its own in the user's download folder, so that
// no earlier file is ever overwritten or removed, and the window tells the user how it went.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>

#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/navigation_phases.h"
#include "shell/gtk/observer.h"

namespace kavri::shell::gtk {

class Download;

class Downloads {
 public:
  // decide judges a download's address the way a click on it would be judged (and hands it off when it
  // is refused).
  Downloads(std::function<Verdict(std::string_view uri)> decide, EngineObserver& observer);
  ~Downloads();
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;

  // The notices of this window's downloads, to be laid over the page.
  GtkWidget* notices() const { return notices_.get(); }

  // Takes a download that this window's web view started: refused addresses are cancelled before
  // anything is saved.
  void take(WebKitDownload* download);

 private:
  friend class Download;
  void done(Download* download);

  std::function<Verdict(std::string_view uri)> decide_;
  EngineObserver& observer_;
  GObjectPtr<GtkWidget> notices_;
  std::list<std::unique_ptr<Download>> running_;
};

// The folder downloads go to: the user's download folder, or ~/Downloads where none is set (a download
// folder set to the home folder itself means none, as the desktop's folder settings have it).
std::string download_folder();

}  // namespace kavri::shell::gtk
