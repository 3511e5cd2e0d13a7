// The engine's load errors as the faults the window names. The network errors that the end-to-end
// service cannot make (a name that does not resolve, a time-out) are here.
#include "shell/gtk/recovery.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <webkit/webkit.h>

namespace kavri::shell::gtk {
namespace {

struct ErrorCase {
  GQuark domain;
  int code;
  Fault fault;
};

TEST(FaultTest, EngineErrorsNameTheirFault) {
  const ErrorCase cases[] = {
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, Fault::kNotFound},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, Fault::kNotFound},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_INTERNAL, Fault::kOther},
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, Fault::kRefused},
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, Fault::kTimedOut},
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, Fault::kCutOff},
      {G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT, Fault::kCutOff},
      {G_IO_ERROR, G_IO_ERROR_NOT_CONNECTED, Fault::kCutOff},
      {G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, Fault::kOther},
      {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, Fault::kCertificate},
      {G_TLS_ERROR, G_TLS_ERROR_EOF, Fault::kCutOff},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, Fault::kOther},
  };
  for (const ErrorCase& c : cases) {
    GError* error = g_error_new_literal(c.domain, c.code, "engine text");
    EXPECT_EQ(gtk::fault_of(error), c.fault) << g_quark_to_string(c.domain) << " " << c.code;
    g_error_free(error);
  }
  EXPECT_EQ(gtk::fault_of(nullptr), Fault::kOther);
}

}  // namespace
}  // namespace kavri::shell::gtk
