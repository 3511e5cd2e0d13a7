// The engine's load errors as the faults the window names, and the words it shows for each. The network
// errors that the end-to-end service cannot make (a name that does not resolve, a time-out) are here.
#include "shell/fault.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>

#include <webkit/webkit.h>

#include "shell/gtk/fault_view.h"

namespace kavri::shell {
namespace {

struct ErrorCase {
  GQuark domain;
  int code;
  Fault fault;
};

TEST(FaultTest, EngineErrorsNameTheirFault) {
  const ErrorCase cases[] = {
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, Fault::not_found},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_TEMPORARY_FAILURE, Fault::not_found},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_INTERNAL, Fault::other},
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, Fault::refused},
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, Fault::timed_out},
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, Fault::cut_off},
      {G_IO_ERROR, G_IO_ERROR_PARTIAL_INPUT, Fault::cut_off},
      {G_IO_ERROR, G_IO_ERROR_NOT_CONNECTED, Fault::cut_off},
      {G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, Fault::other},
      {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, Fault::certificate},
      {G_TLS_ERROR, G_TLS_ERROR_EOF, Fault::cut_off},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, Fault::other},
  };
  for (const ErrorCase& c : cases) {
    GError* error = g_error_new_literal(c.domain, c.code, "engine text");
    EXPECT_EQ(gtk::fault_of(error), c.fault) << g_quark_to_string(c.domain) << " " << c.code;
    g_error_free(error);
  }
  EXPECT_EQ(gtk::fault_of(nullptr), Fault::other);
}

TEST(FaultTest, EveryViewNamesWhatHappenedAndOffersOneWayBack) {
  for (const Fault fault :
       {Fault::page_crashed, Fault::page_out_of_memory, Fault::refused, Fault::cut_off, Fault::not_found,
        Fault::timed_out, Fault::certificate, Fault::empty_error, Fault::other}) {
    const FaultText text = describe(fault, "books.example", 503);
    EXPECT_FALSE(text.heading.empty());
    EXPECT_FALSE(text.detail.empty());
    const bool crashed = fault == Fault::page_crashed || fault == Fault::page_out_of_memory;
    EXPECT_EQ(text.action, crashed ? "Reload" : "Try again");
    // A failed load names the host it tried; an ended process is about the page, whatever its host.
    EXPECT_EQ((text.heading + text.detail).find("books.example") != std::string::npos,
              !crashed && fault != Fault::empty_error)
        << text.heading;
  }
  EXPECT_EQ(describe(Fault::empty_error, "books.example", 500).detail,
            "The service answered 500 and sent nothing to show.");
}

}  // namespace
}  // namespace kavri::shell
