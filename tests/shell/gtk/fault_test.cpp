// The words the window shows for each fault.
#include "shell/gtk/fault.h"

#include <gtest/gtest.h>

#include <string>

namespace kavri::shell::gtk {
namespace {

TEST(FaultTest, EveryViewNamesWhatHappenedAndOffersOneWayBack) {
  for (const Fault fault :
       {Fault::kPageCrashed, Fault::kPageOutOfMemory, Fault::kRefused, Fault::kCutOff, Fault::kNotFound,
        Fault::kTimedOut, Fault::kCertificate, Fault::kEmptyError, Fault::kOther}) {
    const FaultText text = describe(fault, "books.example", 503);
    EXPECT_FALSE(text.heading.empty());
    EXPECT_FALSE(text.detail.empty());
    const bool crashed = fault == Fault::kPageCrashed || fault == Fault::kPageOutOfMemory;
    EXPECT_EQ(text.action, crashed ? "Reload" : "Try again");
    // A failed load names the host it tried; an ended process is about the page, whatever its host.
    EXPECT_EQ((text.heading + text.detail).find("books.example") != std::string::npos, !crashed)
        << text.heading;
  }
  EXPECT_EQ(describe(Fault::kEmptyError, "books.example", 500).detail,
            "The service answered 500 and sent nothing to show.");
}

}  // namespace
}  // namespace kavri::shell::gtk
