// One running copy per profile. Two engines on one profile lose site data: each keeps its own view of
// the profile's databases and overwrites the other's writes. So the first copy on a profile claims it,
// and every later start on that profile hands over to it, the desktop's usual way: a name on the session
// bus, made from the profile's folder (a copy on another profile runs on its own), and one call on it
// that opens another window in the copy that runs.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "base/result.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/observer.h"

namespace kavri::shell::gtk {

class ProfileClaim {
 public:
  using OpenWindow = std::function<Result<void>()>;

  // Claims the profile in folder for this process, which then opens a window with open_window for
  // every later start on it; false when another copy has it. That copy is then asked to open a window;
  // when it does not answer within a few seconds, or no session bus can carry the request, the user is
  // told so: this start is over either way. A copy that is ending refuses, and this start then claims
  // the profile once that copy has gone. Fails when the profile's lock file cannot be opened: without
  // the lock, another copy could open the profile too.
  Result<bool> claim(const std::string& identifier, const std::string& folder, OpenWindow open_window);

  // This copy is ending: it opens no window for a later start, which then runs on its own.
  void end();

  // observer hears of every start handed over, either way.
  explicit ProfileClaim(Observer& observer) : observer_(observer) {}
  ~ProfileClaim();
  ProfileClaim(const ProfileClaim&) = delete;
  ProfileClaim& operator=(const ProfileClaim&) = delete;

 private:
  Result<bool> lock(const std::string& folder);
  void serve(const std::string& bus_name, const std::string& object_path, const std::string& interface);
  static void on_method_call(GDBusConnection* bus, const char* sender, const char* path,
                             const char* interface, const char* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer self) noexcept;

  Observer& observer_;
  int lock_fd_ = -1;  // held while this process runs; the system lets go of it however the process ends
  OpenWindow open_window_;
  GObjectPtr<GDBusConnection> bus_;
  guint object_ = 0;
  guint name_ = 0;
  std::string interface_;
  bool ending_ = false;
};

}  // namespace kavri::shell::gtk
