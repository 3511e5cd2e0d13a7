#include "shell/gtk/profile_claim.h"

#include <fcntl.h>
#include <glib/gstdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "base/end_signal.h"
#include "shell/gtk/message.h"

namespace kavri::shell::gtk {
namespace {

using GText = std::unique_ptr<char, GFreeDeleter>;

constexpr char kMethod[] = "OpenWindow";
// How long a start waits for the running copy's answer before it tells the user that the copy does not
// answer. The copy opens no window for a request older than half of that: its start has told the user
// by then, or is about to, and must not get a window later.
constexpr int kCallTimeoutMs = 4'000;
constexpr gint64 kFreshUs = gint64{kCallTimeoutMs} * 1'000 / 2;
// A copy that holds the profile but has no name on the bus yet is still starting, or just ending.
constexpr gint64 kWaitForOwnerUs = 10'000'000;
constexpr gulong kRetryUs = 100'000;

std::string bus_name_of(const std::string& identifier, const std::string& folder) {
  const GText digest(g_compute_checksum_for_string(G_CHECKSUM_SHA256, folder.c_str(), -1));
  return identifier + ".Profile_" + std::string(digest.get(), 16);
}

std::string object_path_of(const std::string& identifier) {
  std::string path = "/" + identifier;
  std::replace(path.begin(), path.end(), '.', '/');
  std::replace(path.begin(), path.end(), '-', '_');
  return path;
}

GDBusConnection* session_bus() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (error != nullptr) {
    g_error_free(error);
  }
  return bus;
}

// The start that cannot hand over takes no chance with the data: it says why it ends, and ends, once the
// dialog is answered or the session ends.
void tell(const std::string& heading, const std::string& advice, const std::string& detail) {
  std::fprintf(stderr, "%s: %s.\n", heading.c_str(), detail.c_str());
  tell_and_wait(heading, advice);
}

}  // namespace

ProfileClaim::~ProfileClaim() {
  if (name_ != 0) {
    g_bus_unown_name(name_);
  }
  if (object_ != 0) {
    g_dbus_connection_unregister_object(bus_.get(), object_);
  }
}

// The other start is answered whatever happens here: it waits for the answer.
void ProfileClaim::on_method_call(GDBusConnection* /*bus*/, const char* /*sender*/, const char* /*path*/,
                                  const char* /*interface*/, const char* method, GVariant* parameters,
                                  GDBusMethodInvocation* invocation, gpointer self) noexcept {
  auto* claim = static_cast<ProfileClaim*>(self);
  if (std::string_view(method) != kMethod) {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                          "no method %s", method);
    return;
  }
  // An end signal not yet handled ends this copy too: a window opened now would close with it.
  if (claim->ending_ || end_signalled()) {
    g_dbus_method_invocation_return_dbus_error(invocation, (claim->interface_ + ".Error.Ending").c_str(),
                                               "this copy of Kavri is ending");
    return;
  }
  // The monotonic clock is the machine's, the same in every process; it goes on while a process is stopped.
  gint64 sent = 0;
  g_variant_get(parameters, "(x)", &sent);
  if (g_get_monotonic_time() - sent > kFreshUs) {
    claim->observer_.hand_over("late");
    g_dbus_method_invocation_return_dbus_error(invocation, (claim->interface_ + ".Error.Late").c_str(),
                                               "the request came too late");
    return;
  }
  try {
    claim->observer_.hand_over("received");
    if (const Result<void> opened = claim->open_window_(); !opened) {
      g_dbus_method_invocation_return_error_literal(invocation, G_DBUS_ERROR, G_DBUS_ERROR_FAILED,
                                                    opened.error().message.c_str());
      return;
    }
  } catch (...) {
    g_dbus_method_invocation_return_error_literal(invocation, G_DBUS_ERROR, G_DBUS_ERROR_FAILED,
                                                  "the window could not be opened");
    return;
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

// Its name goes at once: a later start finds no copy to hand over to, and waits for this one's lock.
void ProfileClaim::end() {
  ending_ = true;
  if (name_ != 0) {
    g_bus_unown_name(name_);
    name_ = 0;
  }
}

// The lock goes with the process, whatever ends it, so a crashed copy never keeps the profile.
Result<bool> ProfileClaim::lock(const std::string& folder) {
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    // Not this start's to decide: opening the window fails on the same folder, and says why.
    return true;
  }
  const GText path(g_build_filename(folder.c_str(), "running.lock", nullptr));
  int fd = open(path.get(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  const int failure = errno;
  if (fd < 0 && (failure == EACCES || failure == EROFS)) {
    // A profile that cannot be written is still claimed, by its lock file as it is; the window tells
    // the user that it cannot keep anything new.
    fd = open(path.get(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) {
    return Error{"cannot open the profile's lock file " + std::string(path.get()) + ": " +
                 g_strerror(failure)};
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  lock_fd_ = fd;
  return true;
}

void ProfileClaim::serve(const std::string& bus_name, const std::string& object_path,
                         const std::string& interface) {
  bus_ = GObjectPtr<GDBusConnection>::adopt(session_bus());
  if (!bus_) {
    return;  // a later start on this profile will say that Kavri is already open
  }
  const std::string xml = "<node><interface name='" + interface + "'><method name='" + kMethod +
                          "'><arg name='sent' type='x' direction='in'/></method></interface></node>";
  static constexpr GDBusInterfaceVTable kVtable{
      .method_call = on_method_call,
      .get_property = nullptr,
      .set_property = nullptr,
      .padding = {},
  };
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml.c_str(), nullptr);
  object_ = g_dbus_connection_register_object(bus_.get(), object_path.c_str(), node->interfaces[0], &kVtable,
                                              this, nullptr, nullptr);
  g_dbus_node_info_unref(node);
  name_ = g_bus_own_name_on_connection(bus_.get(), bus_name.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                       nullptr, nullptr, nullptr, nullptr);
}

Result<bool> ProfileClaim::claim(const std::string& identifier, const std::string& folder,
                                 OpenWindow open_window) {
  const std::string bus_name = bus_name_of(identifier, folder);
  const std::string object_path = object_path_of(identifier);
  const std::string interface = identifier + ".Profile";
  const gint64 deadline = g_get_monotonic_time() + kWaitForOwnerUs;
  GObjectPtr<GDBusConnection> bus;
  std::string reason = "no session bus";
  bool not_answering = false;
  for (;;) {
    const Result<bool> locked = lock(folder);
    if (!locked) {
      return locked.error();
    }
    if (locked.value()) {
      open_window_ = std::move(open_window);
      interface_ = interface;
      serve(bus_name, object_path, interface);
      return true;
    }
    if (!bus) {
      bus = GObjectPtr<GDBusConnection>::adopt(session_bus());
      if (!bus) {
        break;
      }
    }
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(bus.get(), bus_name.c_str(), object_path.c_str(), interface.c_str(),
                                    kMethod, g_variant_new("(x)", g_get_monotonic_time()), nullptr,
                                    G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
    if (reply != nullptr) {
      g_variant_unref(reply);
      observer_.hand_over("sent");
      return false;
    }
    // No copy serves the profile yet, or the copy is ending (it refused, or went without an answer).
    const GText remote(g_dbus_error_get_remote_error(error));
    const bool no_owner = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
                          g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                          g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
                          g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
                          g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
                          (remote && std::string_view(remote.get()) == interface + ".Error.Ending");
    not_answering = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
    reason = error->message;
    g_error_free(error);
    if (!no_owner || g_get_monotonic_time() >= deadline) {
      break;
    }
    if (end_signalled()) {
      return false;
    }
    g_usleep(kRetryUs);
  }
  if (end_signalled()) {
    return false;
  }
  if (not_answering) {
    tell("Kavri is open but not answering",
         "Its window may be busy for a moment. Wait a little, then start Kavri again; or close the window "
         "that does not answer.",
         "the copy that is using the profile in " + folder + " did not answer within " +
             std::to_string(kCallTimeoutMs / 1000) + " seconds");
  } else {
    tell("Kavri is already open", "Switch to its window, or close it before you start Kavri again.",
         "another copy is using the profile in " + folder + ", and this start cannot hand over to it (" +
             reason + ")");
  }
  return false;
}

}  // namespace kavri::shell::gtk
